/* pageloom.js: the script library of generated pages.
   Pages carry their behaviour as attributes; dhtml() reads them once. */
var glPreloaded = [];
var glUnder = null;      // element under the mouse
var glPending = null;    // sub-menu to open next
var glOpen = [];         // open sub-menus, outermost first
var glTimer = null;      // open/close delay
var glHandled = null;    // event already handled by an inner element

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

function plAttr(el, name) {
  return el && el.getAttribute ? el.getAttribute(name) : null;
}

function plIsOpen(menu) {
  for (var i = 0; i < glOpen.length; i++) if (glOpen[i] == menu) return true;
  return false;
}

function plContains(outer, inner) {
  for (var e = inner; e; e = e.parentNode) if (e == outer) return true;
  return false;
}

/* The link of the page shown in its page control counts as down. */
function plIsDown(el) {
  if (plAttr(el, "down") == "true") return true;
  var pageName = plAttr(el, "linkpage");
  if (pageName && plAttr(el, "notifurl") != "true") {
    var page = document.getElementById(pageName);
    if (page && page.parentNode && page.parentNode.plShown == page && page.parentNode.plLink == el) return true;
  }
  if (plAttr(el, "ifover") == "true" && glUnder == el) return true;
  if (!el.plSub && el.plPressed && plAttr(el, "notifmouse") != "true") return true;
  if (el.plSub && plIsOpen(el.plSub) && plAttr(el, "notifmenu") != "true") return true;
  return false;
}

function CheckDesignState(el) {
  var base = plAttr(el, "cbase");
  if (!base) return;
  var down = plIsDown(el);
  var over = glUnder == el && !(down && plAttr(el, "noover") == "true");
  var cls = base + "_nm";
  if (down && over) cls += " " + base + "_dn " + base + "_ov " + base + "_od dn ov od";
  else if (down) cls += " " + base + "_dn dn";
  else if (over) cls += " " + base + "_ov ov";
  if (el.className != cls) el.className = cls;
}

function plRefresh(el) {
  if (el) CheckDesignState(el);
}

/* Opens the pending sub-menu below or beside its item. */
function OpenMenu() {
  var menu = glPending;
  glPending = null;
  if (!menu || plIsOpen(menu)) return;
  var item = menu.plItem;
  if (!menu.plInline) {
    var x = parseInt(plAttr(menu, "menuleft") || "0", 10), y = parseInt(plAttr(menu, "menutop") || "0", 10);
    for (var e = item; e && e != menu.offsetParent && e != document.body; e = e.offsetParent) {
      x += e.offsetLeft;
      y += e.offsetTop;
    }
    menu.style.position = "absolute";
    menu.style.left = x + "px";
    menu.style.top = y + "px";
  }
  if (menu.filters && menu.filters.length) {
    try { menu.filters[0].apply(); menu.style.visibility = "visible"; menu.filters[0].play(); } catch (ex) {}
  }
  menu.style.visibility = "visible";
  menu.style.display = "block";
  glOpen.push(menu);
  if (item) item.plOpenItem = menu;
  plRefresh(item);
}

/* Closes open sub-menus from the deepest upward, keeping the ones that lead
   to the menu about to open or that hold the element under the mouse; a menu
   holding the clicked item (`clicked`) closes. */
function glCheckClose(clicked) {
  glTimer = null;
  while (glOpen.length) {
    var menu = glOpen[glOpen.length - 1];
    if (glPending) {
      if (plContains(menu, glPending.plItem)) break;
    } else if (glUnder && plContains(menu, glUnder) && !(clicked && plContains(menu, clicked))) {
      break;
    }
    glOpen.pop();
    menu.style.visibility = "hidden";
    if (menu.plInline) menu.style.display = "none";
    var item = menu.plItem;
    if (item) {
      item.plOpenItem = null;
      plRefresh(item);
    }
  }
  if (glPending) OpenMenu();
}

function plSchedule(fn, ms) {
  if (glTimer) clearTimeout(glTimer);
  glTimer = setTimeout(fn, ms);
}

function plSiblingMenuOpen(item) {
  for (var i = 0; i < glOpen.length; i++) {
    var other = glOpen[i].plItem;
    if (other && other != item && other.parentNode == item.parentNode) return true;
  }
  return false;
}

/* Central mouse handler: hover, press and menus. */
function UpdateOver(el, over, clicked) {
  var previous = glUnder;
  if (over) glUnder = el;
  else if (glUnder == el) glUnder = null;
  var sub = el.plSub;
  if (sub && plAttr(sub, "clicktoopen") == "true") {
    if (clicked) {
      /* A second click closes the menus up to this item; the first opens its menu. */
      if (plIsOpen(sub)) {
        glPending = null;
        glCheckClose(null);
      } else if (plAttr(sub, "onlybyurl") != "true") {
        glPending = sub;
        glCheckClose(null);
      }
    } else if (over && plAttr(sub, "resumeopen") == "true" && plSiblingMenuOpen(el)) {
      glPending = sub;
      glCheckClose(null);
    }
  } else if (clicked) {
    glPending = sub || null;
    glCheckClose(el);
  } else if (over) {
    glPending = sub || null;
    if (sub && plAttr(sub, "resumeopen") == "true" && plSiblingMenuOpen(el)) glCheckClose(null);
    else plSchedule(function () { glCheckClose(null); }, sub ? sub.plReaction : 300);
  } else if (glOpen.length) {
    plSchedule(function () { glCheckClose(null); }, 300);
  }
  if (previous && previous != el) plRefresh(previous);
  if (el.plItem) plRefresh(el.plItem);
  plRefresh(el);
}

/* Shows a page of a script-switched page control; the boxes around it grow
   or shrink by the difference in height. */
function GotoSlide(page) {
  var control = page.parentNode;
  var old = control.plShown;
  if (old == page) return;
  var oldHeight = old ? old.offsetHeight : 0;
  if (old) old.style.display = "none";
  page.style.display = "block";
  control.plShown = page;
  var diff = old ? page.offsetHeight - oldHeight : 0;
  if (!diff) return;
  for (var e = control; e && e != document.body; e = e.parentNode) {
    var s = e.style;
    if (!s) break;
    if (s.top && s.bottom) break;
    if (s.overflow == "auto" || s.overflow == "scroll") break;
    var h = String(s.height);
    if (/px$/.test(h)) s.height = (parseInt(h, 10) + diff) + "px";
  }
}

/* Makes the element the link of the page shown in its page control. */
function Linked(el) {
  var page = document.getElementById(plAttr(el, "linkpage"));
  if (!page) return;
  var control = page.parentNode;
  var previous = control.plLink;
  control.plLink = el;
  if (previous && previous != el) plRefresh(previous);
  plRefresh(el);
}

/* A link with a page range steps from linkpage towards lastpage (pages are
   siblings in page order) and wraps to its start. */
function plRangeStep(start, last) {
  var pages = [], forward = false;
  for (var c = start.parentNode.firstChild; c; c = c.nextSibling) {
    if (c.nodeType != 1) continue;
    if (c == start && !pages.length) forward = true;
    if (c == start || c == last || pages.length) pages.push(c);
    if (pages.length > 1 && (c == start || c == last)) break;
  }
  if (!forward) pages.reverse();
  var shown = start.parentNode.plShown;
  for (var i = 0; i + 1 < pages.length; i++) if (pages[i] == shown) return pages[i + 1];
  return start;
}

function plEventSeen(ev) {
  ev = ev || window.event;
  if (!ev) return false;
  if (glHandled == ev) return true;
  glHandled = ev;
  return false;
}

function plOver(ev) {
  if (plEventSeen(ev)) return;
  if (glUnder != this) UpdateOver(this, true, false);
}

function plOut(ev) {
  if (plEventSeen(ev)) return;
  this.plPressed = false;
  UpdateOver(this, false, false);
}

function plDown(ev) {
  if (plEventSeen(ev)) return;
  if (document.selection && document.selection.empty) {
    try { document.selection.empty(); } catch (ex) {}
  }
  this.plPressed = true;
  UpdateOver(this, true, true);
}

function plUp(ev) {
  if (plEventSeen(ev)) return;
  this.plPressed = false;
  var pageName = plAttr(this, "linkpage");
  if (pageName) {
    var page = document.getElementById(pageName);
    var last = document.getElementById(plAttr(this, "lastpage"));
    if (page && last && last != page) page = plRangeStep(page, last);
    if (page) GotoSlide(page);
    Linked(this);
  }
  UpdateOver(this, true, false);
}

/* Start function, called at the end of every body. */
function dhtml() {
  var all = document.getElementsByTagName("*");
  var tags = { IMG: 1, A: 1, DIV: 1, BODY: 1, BUTTON: 1, INPUT: 1 };
  for (var i = 0; i < all.length; i++) {
    var el = all[i];
    if (el.getAttribute("scroll") == "yes" || el.getAttribute("scrolling") == "yes") {
      el.style.overflowX = "auto";
      el.style.overflowY = "scroll";
    }
    if (!tags[el.tagName]) continue;
    var cbottom = el.getAttribute("cbottom");
    if (cbottom) el.style.bottom = cbottom + "px";
    var itemName = el.getAttribute("parentmenuitem");
    if (itemName) {
      var item = document.getElementById(itemName);
      if (item) {
        item.plSub = el;
        el.plItem = item;
        el.plInline = el.parentNode == item.parentNode && el.parentNode != document.body;
        el.plReaction = parseInt(el.getAttribute("reactiontime") || "1", 10);
      }
    }
    if (el.getAttribute("pageselected") == "true") {
      el.style.display = "block";
      el.parentNode.plShown = el;
    }
    /* Every box takes part: the element under the mouse keeps menus open. */
    el.onmouseover = plOver;
    el.onmouseout = plOut;
    el.onmousedown = plDown;
    el.onmouseup = plUp;
  }
  for (var j = 0; j < all.length; j++) {
    var link = all[j];
    if (link.getAttribute("linked") == "true" && link.getAttribute("linkpage")) Linked(link);
    if (link.getAttribute("cbase")) CheckDesignState(link);
  }
  scrollFragment(document.location.href);
}
