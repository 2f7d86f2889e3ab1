/*
 * Lays out a framed group of radio buttons as dialog items, then finds the created controls again
 * so that a form can read or set the choice by index. The ids tie both halves together: attach
 * must get the same id as items, and a count equal to the number of texts. It must also come
 * before any call that uses the frame or buttons.
 */
#include "RadioGroup.h"

#include "UtAssert.h"

using namespace kp::ui;

std::vector<DialogItem> RadioGroup::items(int id, const std::string &caption, const std::vector<std::string> &texts,
                                          int x, int y, int cx, int rowUnits, const std::string &hint)
{
    const int rows = static_cast<int>(texts.size());
    std::vector<DialogItem> result;
    // Three items with rowUnits 8 give a frame 40 high: buttons at y + 8, 16 and 24, with a row
    // left above for the caption and one below.
    result.push_back({id, ControlKind::GroupBox, caption, x, y, cx, (rows + 2) * rowUnits, 0, hint, ""});
    for (int i = 0; i < rows; ++i) {
        // One tab stop per group: the arrows move within it.
        const uint32_t style = i == 0 ? WS_GROUP | WS_TABSTOP : 0u;
        result.push_back({id + 1 + i, ControlKind::RadioButton, texts[static_cast<size_t>(i)], x + 8,
                          y + (i + 1) * rowUnits, cx - 12, rowUnits, style, hint, ""});
    }
    return result;
}

void RadioGroup::attach(Dialog &dialog, int id, int32_t count)
{
    cFrame = dynamic_cast<Button *>(dialog.item(id));
    KY_ASSERT(cFrame != nullptr);
    cButtons.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto *button = dynamic_cast<Button *>(dialog.item(id + 1 + i));
        KY_ASSERT(button != nullptr);
        cButtons.push_back(button);
    }
}

int32_t RadioGroup::itemIndex() const
{
    for (size_t i = 0; i < cButtons.size(); ++i)
        if (cButtons[i]->checked())
            return static_cast<int32_t>(i);
    return -1;
}

void RadioGroup::setItemIndex(int32_t index)
{
    // Every button is set, so an index that matches none, such as -1, clears the group.
    for (size_t i = 0; i < cButtons.size(); ++i)
        cButtons[i]->setChecked(static_cast<int32_t>(i) == index);
}

Button &RadioGroup::button(int32_t index) const
{
    KY_ASSERT(index >= 0 && index < count());
    return *cButtons[static_cast<size_t>(index)];
}

void RadioGroup::setTextColor(uint32_t color)
{
    cFrame->setTextColor(color);
    for (Button *button : cButtons)
        button->setTextColor(color);
}
