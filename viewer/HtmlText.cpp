#include "HtmlText.h"

#include "AsciiCase.h"

#include <string_view>

namespace {

constexpr size_t wrapColumn = 75;

// Tags that end a line; "<BR>" ends it with one line break, the others with
// two. The test is whether the tag's text contains one of them, so
// "<P ALIGN=...>" and "</P>" add nothing.
constexpr std::string_view breakingTags[] = {
    "<BR>", "</TD>", "</LI>", "</H1>", "</H2>", "</H3>",
    "</H4>", "</H5>", "</H6>", "</TITLE>", "<P>",
};

bool breaksLine(const std::string &tag)
{
    for (std::string_view name : breakingTags)
        if (tag.find(name) != std::string::npos)
            return true;
    return false;
}

class Converter
{
public:
    explicit Converter(const std::string &html) : cHtml(html) {}

    std::string run()
    {
        for (size_t i = 0; i < cHtml.size(); ++i) {
            const char c = cHtml[i];
            switch (cMode) {
            case Mode::text:
                text(c, i);
                break;
            case Mode::tag:
                if (c == '>') {
                    endTag(i);
                    cMode = Mode::text;
                }
                break;
            case Mode::entity:
                // "&" without a later ";" drops the rest of the data.
                if (c == ';')
                    cMode = Mode::text;
                break;
            }
        }
        return cOut;
    }

private:
    enum class Mode { text, tag, entity };

    void text(char c, size_t at)
    {
        if (c == '<') {
            cTagStart = at;
            cMode = Mode::tag;
        } else if (c == '&') {
            cMode = Mode::entity;
        } else if (c == '\n') {
            // Line feeds are dropped; carriage returns stand for the blank.
        } else if (c == '\r' || c == ' ') {
            if (!cLineStart)
                write(' ');
        } else {
            cLineStart = false;
            write(c);
        }
    }

    void write(char c)
    {
        cOut += c;
        // A long word runs on: lines break only at a blank.
        if (++cColumn >= wrapColumn && c == ' ')
            newLine();
    }

    void endTag(size_t at)
    {
        const std::string tag = asciiUpper(cHtml.substr(cTagStart, at - cTagStart + 1));
        if (cLineStart || !breaksLine(tag))
            return;
        cOut += "\r\n";
        if (tag.find("<BR>") == std::string::npos)
            cOut += "\r\n";
        cColumn = 0;
        cLineStart = true;
    }

    void newLine()
    {
        cOut += "\r\n";
        cColumn = 0;
        cLineStart = true;
    }

    const std::string &cHtml;
    std::string cOut;
    Mode cMode = Mode::text;
    bool cLineStart = true;
    size_t cColumn = 0;
    size_t cTagStart = 0;
};

} // namespace

std::string htmlToText(const std::string &html)
{
    return Converter(html).run();
}
