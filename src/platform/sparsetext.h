#pragma once

#include <QString>
#include <memory>

namespace pl {

// A text that is usually empty: a pointer wide instead of a string's three
// words, for the many texts of styles and elements that most leave unset.
class SparseText {
public:
    SparseText() = default;
    SparseText(const SparseText& o) : m_text(o.m_text ? std::make_unique<QString>(*o.m_text) : nullptr) {}
    SparseText(SparseText&&) noexcept = default;
    SparseText& operator=(const SparseText& o) { return o.m_text ? *this = *o.m_text : (clear(), *this); }
    SparseText& operator=(SparseText&&) noexcept = default;
    SparseText& operator=(const QString& text) {
        if (text.isEmpty())
            m_text.reset();
        else if (m_text)
            *m_text = text;
        else
            m_text = std::make_unique<QString>(text);
        return *this;
    }
    operator QString() const { return m_text ? *m_text : QString(); }
    bool isEmpty() const { return !m_text; }
    void clear() { m_text.reset(); }
    friend bool operator==(const SparseText& a, const QString& b) { return a.m_text ? *a.m_text == b : b.isEmpty(); }
    friend bool operator==(const SparseText& a, const SparseText& b) {
        return b.m_text ? a == *b.m_text : a.isEmpty();
    }

private:
    std::unique_ptr<QString> m_text;
};

} // namespace pl
