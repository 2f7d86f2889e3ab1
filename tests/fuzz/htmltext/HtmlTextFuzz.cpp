// Feeds arbitrary bytes to the HTML-to-text conversion and to both title
// rules, and checks what their output promises: line breaks only as CRLF,
// no markup left, no blank at a line's start, a line broken at the first
// blank at or beyond column 75, output at most three times the input.
#include "HtmlText.h"
#include "Titles.h"
#include "UtAssert.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkText(const std::string &html, const std::string &text)
{
    KY_ASSERT(text.size() <= 3 * html.size());
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        KY_ASSERT(c != '<' && c != '&');
        if (c == '\r') {
            KY_ASSERT(i + 1 < text.size() && text[i + 1] == '\n');
            ++i;
            column = 0;
            continue;
        }
        KY_ASSERT(c != '\n');
        KY_ASSERT(!(column == 0 && c == ' '));
        ++column;
        // A blank at column 75 or beyond always ends its line.
        if (c == ' ' && column >= 75)
            KY_ASSERT(text.compare(i + 1, 2, "\r\n") == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    checkText(bytes, htmlToText(bytes));

    const std::string title = textTitle(bytes);
    KY_ASSERT(title.size() <= bytes.size());
    for (char c : title)
        KY_ASSERT(c >= 0x20 && c <= 0x7E);

    if (const auto html = htmlTitle(bytes))
        KY_ASSERT(html->size() + 7 <= bytes.size() && html->find('\0') == std::string::npos);
    return 0;
}
