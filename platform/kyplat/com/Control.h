#ifndef KP_COM_CONTROL_H
#define KP_COM_CONTROL_H

#include "com/Unknown.h"

#include <cstdint>

namespace kp::stg {
struct IStorage;
}
namespace kp::ui {
class Window;
}

namespace kp::com {

struct RECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The drawing aspect a view reports on: the content.
constexpr uint32_t DVASPECT_CONTENT = 1;

// What a host needs of a control's persistence: its state kept in a
// storage the host owns, and the class that reads it back.
struct IPersistStorage : IUnknown
{
    static constexpr IID cIid = makeGuid("{932B39C6-3DD0-42B5-8D59-8AE2D62D5456}");

    // The class identifier of the object; E_POINTER for a null pointer.
    virtual HRESULT GetClassID(CLSID *classId) = 0;
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(stg::IStorage *storage) = 0;
    virtual HRESULT Load(stg::IStorage *storage) = 0;
    virtual HRESULT Save(stg::IStorage *storage, int32_t sameAsLoad) = 0;
    virtual HRESULT SaveCompleted(stg::IStorage *storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;

protected:
    ~IPersistStorage() = default;
};

// The size a control's view asks for.
struct IViewObjectEx : IUnknown
{
    static constexpr IID cIid = makeGuid("{EB5BBA4B-32C2-44B8-B4AF-80686A151968}");

    virtual HRESULT GetRect(uint32_t aspect, RECT *rect) = 0;

protected:
    ~IViewObjectEx() = default;
};

// Where the host places an active control's window.
struct IOleInPlaceObject : IUnknown
{
    static constexpr IID cIid = makeGuid("{6C02EB2F-808B-448A-B0F8-1F7590C1E927}");

    virtual HRESULT SetObjectRects(const RECT *position, const RECT *clip) = 0;

protected:
    ~IOleInPlaceObject() = default;
};

// Puts a control's window into a host frame and takes it out again. The
// window belongs to the control; the host only places and shows it.
struct IControlActivation : IUnknown
{
    static constexpr IID cIid = makeGuid("{E356DD87-CC6A-4A7B-B883-0EA0E2661A5F}");

    virtual HRESULT Activate(ui::Window *frame, const RECT *position, ui::Window **window) = 0;
    virtual HRESULT Deactivate() = 0;

protected:
    ~IControlActivation() = default;
};

} // namespace kp::com

#endif
