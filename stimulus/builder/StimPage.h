#ifndef KY_BUILDER_STIMPAGE_H
#define KY_BUILDER_STIMPAGE_H

#include "StimInterfaces.h"

#include "ui/Window.h"

#include <istream>
#include <ostream>
#include <set>
#include <string>

namespace ky::stim {

// The program labels that PC conditions use, each once, in byte order of
// their text: the "shared label" lines of a generated file.
using SharedLabels = std::set<std::string>;

// One page of the builder's tab control. The frame calls the same
// operations on every page, in tab order; a page calls back into the
// frame's services (CPageFrame). Lines written to a stream end in "\n";
// the frame turns them into the files' CRLF.
class CStimPage
{
public:
    virtual ~CStimPage() = default;

    // Creates the page's dialog as a child of `parent` (the tab control);
    // false when it could not be made.
    virtual bool Create(kp::ui::Window *parent) = 0;
    // The page's dialog, whose text is the tab's caption; null before Create.
    virtual kp::ui::Window *GetWindow() const = 0;

    // Keeps the simulator's interface (with a reference).
    virtual void SetStimCtrl(IStimCtrl *stimCtrl) = 0;
    // The page has content to generate (and so to save).
    virtual bool CanGenerate() = 0;
    // Deletes the current row of the page, when it is a data row.
    virtual void DeleteRow() = 0;
    // Empties the page.
    virtual void ClearPage() = 0;
    // Hides and disables the page's grid tips (the tab is being left).
    virtual void HideTips() = 0;

    // Writes the page's workbook section, from its header line to "&".
    virtual void SaveWorkbookSection(std::ostream &out) = 0;
    // Reads on from where the previous page stopped, up to and through the
    // page's section; `formatVersion` is the workbook's "## FORMAT:" text.
    virtual void LoadWorkbookSection(std::istream &in, const std::string &formatVersion) = 0;
    // Writes the page's processes, indented from `level` on.
    virtual void GenerateScl(std::ostream &out, int level) = 0;

    // Adds the program labels the page's PC conditions use (all pages but
    // the first).
    virtual void CollectPcLabels(SharedLabels &labels) { static_cast<void>(labels); }
    // The frame's program-label list changed (all pages but the first).
    virtual void RefreshLabelLists() {}
    // True when column 0 of a row other than `skipRow` holds the label
    // (Clock, Injection and Trace pages).
    virtual bool FindLabel(const std::string &label, int skipRow)
    {
        static_cast<void>(label), static_cast<void>(skipRow);
        return false;
    }
};

} // namespace ky::stim

#endif
