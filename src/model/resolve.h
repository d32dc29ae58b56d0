// Style resolution: every effective CSS value is asked for on demand from the
// element's state styles, its Use chain, its type template and its ancestors.
#pragma once

#include "model/style.h"

#include <QString>
#include <QTransform>

namespace pl {

class TplCustomPanel;

// Resolves one property; `out` receives the value and its source. The
// accumulating properties (text decoration, list style, transformation
// matrix) leave their combined value in `out` even when answering false.
bool ResolveCSS(const TplCustomPanel* element, TPropChoose prop, int edge, bool withAncestors, TCascaded& out);

// Whether every property resolves in the state (1 over, 2 down, 3 over and
// down) as in the normal state: no style the cascade reads for it, along the
// Use chains of the element and of its kind's template, defines anything.
bool StateResolvesAsNormal(const TplCustomPanel& element, int stateIndex);

// Asks the style of one state along the Use chain; a missing state style ends
// the search.
bool QueryStyleChain(const TplCustomPanel* element, int stateIndex, TPropChoose prop, int edge, TCascaded& out);

// Sets (style) or clears (nullptr) the evaluation style; setting while one is
// set, or clearing when none is, is a programming error.
void SetEvaluationStyle(TplCustomPanel* element, TStyle* style, bool quiet);

// RAII form for the callers that resolve "as if" in one state.
class EvaluationStyleScope {
public:
    EvaluationStyleScope(TplCustomPanel* element, TStyle* style, bool quiet = true);
    ~EvaluationStyleScope();
    EvaluationStyleScope(const EvaluationStyleScope&) = delete;
    EvaluationStyleScope& operator=(const EvaluationStyleScope&) = delete;

private:
    TplCustomPanel* m_element;
    bool m_quiet;
};

// The box of the four edges (index 1 top, 2 bottom, 3 left, 4 right; 0 is
// unused), each as resolvedMargin, effectiveBorderWidth and resolvedPadding
// answer it, from one walk of the element's cascade instead of one for each
// value. Only the parts asked for are filled; the others stay 0.
struct BoxEdges {
    enum Part : unsigned { Margin = 1, Border = 2, Padding = 4, All = 7 };
    int margin[5] = {};
    int border[5] = {};
    int padding[5] = {};
};
BoxEdges ResolveBoxEdges(const TplCustomPanel& element, unsigned parts = BoxEdges::All);

struct AccumulatedTransformation {
    QTransform matrix;
    int rotation = 0;
    float alpha = 1;
    float shiftX = 0, shiftY = 0;
};
AccumulatedTransformation AccumulateTransformation(const TplCustomPanel* element);

// The text a value is shown with in the style report.
QString ResolvedValueText(TPropChoose prop, const TCascaded& value);

// The report of the style information window for one state style.
QString StyleReport(TStyle& style);

} // namespace pl
