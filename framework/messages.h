#pragma once
// Message, notification and command numbers the dialog framework delivers, after the Windows ones.

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik::fw {

enum class Message {
    Command,        // WM_COMMAND: a control's notification or a command
    Notify,         // WM_NOTIFY: the up-down control's delta
    Close,          // WM_CLOSE: the close request
    Paint,          // WM_PAINT
    QueryDragIcon,  // WM_QUERYDRAGICON
    SysCommand,     // WM_SYSCOMMAND
    DropFiles,      // WM_DROPFILES: files dropped on a control that accepts them
};

// Notification codes.
inline constexpr int BN_CLICKED = 0;
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int EN_KILLFOCUS = 0x0200;
inline constexpr int UDN_DELTAPOS = -722;

// Commands.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The notification code of a command that a key of the accelerator table sent, as with Windows'
// accelerators.
inline constexpr int ACCEL_COMMAND = 1;

// Keys by their Windows virtual-key codes; a letter is its capital's code ('O').
inline constexpr int kKeyDelete = 0x2E;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeyF1 = 0x70;
// Modifiers held with a key.
inline constexpr unsigned kModControl = 1u;
inline constexpr unsigned kModShift = 2u;
inline constexpr unsigned kModAlt = 4u;

// A key bound to a command. A push button's id makes the key a click of the button: the focus goes
// to it first, as with a click, and a disabled button ignores the key. Any other id is sent as a
// command with ACCEL_COMMAND. With `onlyIn`, the key is bound only while that control has the
// focus; elsewhere it does what it always does (Delete in an edit).
struct Accelerator {
    int key;
    unsigned modifiers;
    int commandId;
    int onlyIn = 0;
};

inline constexpr uint32_t makeCommandParam(int id, int code) {
    return (static_cast<uint32_t>(code) << 16) | (static_cast<uint32_t>(id) & 0xFFFFu);
}

// Files dropped on a control: full paths, in the order of the drop.
struct DropInfo {
    int controlId = 0;
    std::vector<std::string> paths;
    int row = -1;  // a list's row the files were dropped on; -1 for none (below the rows, or no list)
    int count() const { return static_cast<int>(paths.size()); }
};

// Drawing while the window is minimized.
class PaintContext {
  public:
    virtual ~PaintContext() = default;
    virtual bool isIconic() const = 0;
    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;
    virtual int iconWidth() const = 0;   // SM_CXICON
    virtual int iconHeight() const = 0;  // SM_CYICON
    virtual void eraseIconBackground() = 0;
    virtual void drawIcon(int x, int y, int iconId) = 0;
    virtual void defaultPaint() = 0;
};

// What a handler is given. `delta` is the up-down control's proposed change; `drop` the dropped
// files; `paint` the painting context; `sysCommand` the system command.
struct MessageEvent {
    Message message = Message::Command;
    int code = 0;
    int controlId = 0;
    int delta = 0;
    const DropInfo* drop = nullptr;
    PaintContext* paint = nullptr;
    uint32_t sysCommand = 0;
};

}  // namespace tolvik::fw
