// A wrapping label that remembers its height for the last few widths. Qt's labels lay their whole
// text out again for every height-for-width question, and a layout asks several times per pass;
// in long lists (news cards, the parts of a long answer) that repeats work for text that did not
// change.
#pragma once

#include <QLabel>
#include <QString>

#include <array>

namespace corvane::ui {

template<typename Label>
class CachedHeight : public Label {
public:
    using Label::Label;

    int heightForWidth(int width) const override
    {
        const QString current = QLabel::text();
        if (current != _text || QLabel::font() != _font) {
            _text = current;
            _font = QLabel::font();
            _entries.fill({-1, 0});
        }
        for (const auto &[w, h] : _entries) {
            if (w == width)
                return h;
        }
        const int height = Label::heightForWidth(width);
        _entries[_next] = {width, height};
        _next = (_next + 1) % _entries.size();
        return height;
    }

private:
    mutable QString _text;
    mutable QFont _font;
    mutable std::array<std::pair<int, int>, 4> _entries{
        {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}}; // width, height
    mutable std::size_t _next = 0;
};

} // namespace corvane::ui
