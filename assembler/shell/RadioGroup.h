#ifndef KY_RADIOGROUP_H
#define KY_RADIOGROUP_H

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

// A framed group of radio buttons answering with the index of the checked
// one, as the shell's forms use them: the widget model has a group box and
// loose radio buttons, this ties them together.
class RadioGroup
{
public:
    // The template items of a group: its frame with the caption and one
    // radio button per item, one row of `rowUnits` apart. Ids are `id` for
    // the frame and `id` + 1 on for the items; every part shows `hint`.
    static std::vector<kp::ui::DialogItem> items(int id, const std::string &caption,
                                                 const std::vector<std::string> &texts, int x, int y, int cx,
                                                 int rowUnits, const std::string &hint);

    // Finds the created frame and buttons in the dialog.
    void attach(kp::ui::Dialog &dialog, int id, int32_t count);

    // The checked item, -1 when none is.
    int32_t itemIndex() const;
    // Checks one item (-1 clears all); no click is reported.
    void setItemIndex(int32_t index);
    int32_t count() const { return static_cast<int32_t>(cButtons.size()); }
    kp::ui::Button &button(int32_t index) const;
    kp::ui::Button &frame() const { return *cFrame; }
    // The colour of the caption and of every item's text.
    void setTextColor(uint32_t color);

private:
    kp::ui::Button *cFrame = nullptr;
    std::vector<kp::ui::Button *> cButtons;
};

#endif
