/*
 * Decodes terminal bytes in two stages: feed() appends them to a pending buffer, and decode()
 * consumes the complete sequences and queues events, which next() hands out in order. A sequence
 * cut off by the end of a read stays pending for the next feed(), except a lone Escape, which
 * counts as the key. The key tables give 0 for codes they do not know; such a sequence is consumed
 * without an event.
 */
#include "tui/Input.h"

#include "ui/Types.h"

#include <cstdlib>

namespace kp::tui {

using namespace kp::ui;

namespace {

InputEvent key(uint32_t virtualKey, bool shift = false, bool alt = false)
{
    InputEvent event;
    event.type = InputEvent::Type::Key;
    event.virtualKey = virtualKey;
    event.shift = shift;
    event.alt = alt;
    return event;
}

// Serves both escape forms, ESC O and ESC [, so "ESC O A" and "ESC [ A" both give VK_UP.
uint32_t finalKey(char final)
{
    switch (final) {
    case 'A':
        return VK_UP;
    case 'B':
        return VK_DOWN;
    case 'C':
        return VK_RIGHT;
    case 'D':
        return VK_LEFT;
    case 'H':
        return VK_HOME;
    case 'F':
        return VK_END;
    case 'P':
        return VK_F1;
    case 'Q':
        return VK_F2;
    case 'R':
        return VK_F1 + 2;
    case 'S':
        return VK_F4;
    default:
        return 0;
    }
}

// The number before a closing "~". Terminals differ in how they number Home and End, hence the
// paired cases.
uint32_t tildeKey(int number)
{
    switch (number) {
    case 1:
    case 7:
        return VK_HOME;
    case 3:
        return VK_DELETE;
    case 4:
    case 8:
        return VK_END;
    case 5:
        return VK_PRIOR;
    case 6:
        return VK_NEXT;
    case 11:
        return VK_F1;
    case 12:
        return VK_F2;
    case 13:
        return VK_F1 + 2;
    case 14:
        return VK_F4;
    // F5 to F10, which the component host's own calls use.
    case 15:
        return VK_F1 + 4;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        // The numbers 17 to 21 run without a gap: 17 gives VK_F1 + 5, which is F6, and 21 gives
        // VK_F1 + 9, which is F10. 16 is not assigned and ends in the default.
        return VK_F1 + 5 + (number - 17);
    default:
        return 0;
    }
}

} // namespace

void InputDecoder::feed(const std::string &bytes)
{
    cPending += bytes;
    decode();
    // A lone Escape at the end of what arrived is the Escape key.
    if (cPending == "\x1b") {
        cEvents.push_back(key(VK_ESCAPE));
        cPending.clear();
    }
}

bool InputDecoder::next(InputEvent &event)
{
    if (cEvents.empty())
        return false;
    event = cEvents.front();
    cEvents.pop_front();
    return true;
}

void InputDecoder::decode()
{
    // `at` is the first byte not yet consumed. Each break below leaves the bytes from there on in
    // cPending, and the erase at the end drops only what was decoded.
    size_t at = 0;
    while (at < cPending.size()) {
        const char c = cPending[at];
        if (c != '\x1b') {
            if (c == '\t')
                cEvents.push_back(key(VK_TAB));
            else if (c == '\r' || c == '\n')
                cEvents.push_back(key(VK_RETURN));
            else if (c == 0x7F || c == 0x08)
                cEvents.push_back(key(VK_BACK));
            else if (c == 0x03)
                cEvents.push_back(key(VK_CANCEL));
            else if (static_cast<unsigned char>(c) >= 0x20) {
                // One event per byte, so a UTF-8 character of several bytes arrives as several
                // Char events. Control bytes not named above fall through without an event.
                InputEvent event;
                event.type = InputEvent::Type::Char;
                event.ch = c;
                cEvents.push_back(event);
            }
            ++at;
            continue;
        }
        if (at + 1 >= cPending.size())
            break; // wait for the rest, or take it as Escape
        const char second = cPending[at + 1];
        if (second == 'O') {
            if (at + 2 >= cPending.size())
                break;
            if (const uint32_t vk = finalKey(cPending[at + 2]))
                cEvents.push_back(key(vk));
            at += 3;
            continue;
        }
        if (second != '[') {
            if (static_cast<unsigned char>(second) > 0x20 && second != 0x7F) {
                // Alt and a character, as terminals send it.
                InputEvent event;
                event.type = InputEvent::Type::Char;
                event.ch = second;
                event.alt = true;
                cEvents.push_back(event);
                at += 2;
                continue;
            }
            // Escape before a control byte, a blank or another Escape is the key itself. Only one
            // byte is consumed, so the second one is decoded on its own in the next round.
            cEvents.push_back(key(VK_ESCAPE));
            ++at;
            continue;
        }
        // Parameters run up to the first byte from 0x40 to 0x7E, which names the sequence. In "ESC
        // [ 1 ; 3 A" the parameters are "1;3" and the final byte is "A", giving Alt and Up.
        size_t end = at + 2;
        while (end < cPending.size() && (cPending[end] < 0x40 || cPending[end] > 0x7E))
            ++end;
        if (end >= cPending.size())
            break;
        const std::string parameters = cPending.substr(at + 2, end - at - 2);
        const char final = cPending[end];
        at = end + 1;
        if (!parameters.empty() && parameters[0] == '<' && (final == 'M' || final == 'm')) {
            char *next = nullptr;
            // strtol leaves `next` on the byte after each number, and a missing field counts as 0.
            // "<0;10;5" with a final "M" is a left press at column 9, row 4, as reports count
            // cells from 1.
            const long code = std::strtol(parameters.c_str() + 1, &next, 10);
            const long column = *next == ';' ? std::strtol(next + 1, &next, 10) : 0;
            const long row = *next == ';' ? std::strtol(next + 1, &next, 10) : 0;
            InputEvent event;
            event.type = InputEvent::Type::Mouse;
            // The low two bits are the button, 4 is Shift and 32 marks a move; the final letter
            // tells press from release.
            event.button = static_cast<int>(code & 3);
            event.motion = (code & 32) != 0;
            event.press = final == 'M';
            event.shift = (code & 4) != 0;
            event.column = static_cast<int>(column) - 1;
            event.row = static_cast<int>(row) - 1;
            // Testing the low two bits lets the wheel through with modifiers as well, such as 68
            // for Shift and up. Codes 66 and 67, and those from 128 on, give no event.
            if (code >= 64 && code < 128 && (code & 3) < 2 && event.press) {
                // The wheel: 64 up, 65 down, each report one notch.
                event.button = 3;
                event.motion = false;
                event.wheel = (code & 1) ? -1 : 1;
                cEvents.push_back(event);
            } else if (code < 64) {
                cEvents.push_back(event);
            }
            continue;
        }
        if (final == 'Z') {
            cEvents.push_back(key(VK_TAB, true));
            continue;
        }
        // Modifiers after a ";": 2 Shift, 3 Alt, 4 both.
        const size_t semicolon = parameters.find(';');
        // Without a ";" the modifier is 1, meaning none. Values above 4, which include Control,
        // give the plain key.
        const int modifier = semicolon == std::string::npos ? 1 : std::atoi(parameters.c_str() + semicolon + 1);
        const bool shift = modifier == 2 || modifier == 4, alt = modifier == 3 || modifier == 4;
        uint32_t vk = final == '~' ? tildeKey(std::atoi(parameters.c_str())) : finalKey(final);
        if (vk)
            cEvents.push_back(key(vk, shift, alt));
    }
    cPending.erase(0, at);
}

} // namespace kp::tui
