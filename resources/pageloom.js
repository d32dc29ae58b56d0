/* pageloom.js: the script library of generated pages. */
var glPreloaded = [];

function preload() {
  for (var i = 0; i < arguments.length; i++) {
    var img = new Image();
    img.src = arguments[i];
    glPreloaded.push(img);
  }
}

function scrollFragment(address) {
  var hash = String(address).split("#")[1];
  if (!hash) return;
  var el = document.getElementById(hash);
  if (el && el.scrollIntoView) el.scrollIntoView();
}

var glUnder = null;

function CheckDesignState(el) {
  var base = el.getAttribute("cbase");
  if (!base) return;
  var down = el.getAttribute("down") == "true";
  var over = glUnder == el;
  var cls = base + "_nm";
  if (down && over) cls += " " + base + "_dn " + base + "_ov " + base + "_od dn ov od";
  else if (down) cls += " " + base + "_dn dn";
  else if (over) cls += " " + base + "_ov ov";
  if (el.className != cls) el.className = cls;
}

function UpdateOver(el, over, clicked) {
  var previous = glUnder;
  glUnder = over ? el : (glUnder == el ? null : glUnder);
  if (previous && previous != el) CheckDesignState(previous);
  CheckDesignState(el);
}

function dhtml() {
  var all = document.getElementsByTagName("*");
  for (var i = 0; i < all.length; i++) {
    var el = all[i];
    if (el.getAttribute("scroll") == "yes" || el.getAttribute("scrolling") == "yes") {
      el.style.overflowX = "auto";
      el.style.overflowY = "scroll";
    }
    if (el.getAttribute("pageselected") == "true") el.style.display = "block";
    if (el.getAttribute("cbase")) {
      el.onmouseover = function () { if (glUnder != this) UpdateOver(this, true, false); };
      el.onmouseout = function () { UpdateOver(this, false, false); };
    }
  }
  scrollFragment(document.location.href);
}
