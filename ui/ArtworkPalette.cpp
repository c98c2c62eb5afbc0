#include "ui/ArtworkPalette.h"

#include <array>

namespace corvane::ui {
namespace {

struct RoleColour {
    QPalette::ColorRole role;
    QRgb colour;
};

// Every role is set, so that nothing of the desktop's scheme shows through. Each text colour keeps at
// least 4.5:1 against the ground it is drawn on.
constexpr std::array<RoleColour, 20> Colours = {{
    {QPalette::Window, 0xF0F0F0},      {QPalette::WindowText, 0x000000},
    {QPalette::Base, 0xFFFFFF},        {QPalette::AlternateBase, 0xF5F5F5},
    {QPalette::Text, 0x000000},        {QPalette::PlaceholderText, 0x5F5F5F},
    {QPalette::Button, 0xF0F0F0},      {QPalette::ButtonText, 0x000000},
    {QPalette::BrightText, 0xFFFFFF},  {QPalette::Light, 0xFFFFFF},
    {QPalette::Midlight, 0xE3E3E3},    {QPalette::Mid, 0xA0A0A0},
    {QPalette::Dark, 0x696969},        {QPalette::Shadow, 0x000000},
    {QPalette::Highlight, 0x0063B1},   {QPalette::HighlightedText, 0xFFFFFF},
    {QPalette::Link, 0x0000EE},        {QPalette::LinkVisited, 0x551A8B},
    {QPalette::ToolTipBase, 0xFFFFE1}, {QPalette::ToolTipText, 0x000000},
}};

// Greyed text of a disabled control (the device list while a detail query runs), still readable.
constexpr std::array<RoleColour, 3> DisabledText = {{
    {QPalette::WindowText, 0x5F5F5F},
    {QPalette::Text, 0x5F5F5F},
    {QPalette::ButtonText, 0x5F5F5F},
}};

}  // namespace

QPalette ArtworkPalette() {
    QPalette palette;
    for (const RoleColour& entry : Colours) {
        palette.setColor(QPalette::All, entry.role, QColor::fromRgb(entry.colour));
    }
    for (const RoleColour& entry : DisabledText) {
        palette.setColor(QPalette::Disabled, entry.role, QColor::fromRgb(entry.colour));
    }
    return palette;
}

}  // namespace corvane::ui
