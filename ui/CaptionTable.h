#pragma once

#include <array>

namespace corvane::ui {

// Interface languages, numbered as the language selector's items.
enum Language : int { English = 0, SimplifiedChinese = 1, TraditionalChinese = 2 };
inline constexpr int LanguageCount = 3;

// The selector's items, each language named in its own script, whatever the interface language.
inline constexpr std::array<const char*, LanguageCount> LanguageNames = {"English", "简体中文", "繁體中文"};

// One translated caption: a control named by its objectName, or one column header of the folder list.
struct CaptionRow {
    const char* control;  // objectName of the control
    int headerColumn;     // -1 for the control's own caption, else the folder-list column it heads
    std::array<const char*, LanguageCount> text;  // UTF-8, by language number
};

// The sixteen captions of the main window, in the order they are rewritten.
extern const std::array<CaptionRow, 16> CaptionTable;

// Shown inside the empty device list when a search has had no answer: what happened, the two likely
// causes, and where an installed Corvane explains them: the section TROUBLESHOOTING of its manual page.
inline constexpr std::array<const char*, LanguageCount> NoAnswerNotice = {
    "No device answered.\n\nA firewall may be dropping the answers, or the devices may be on another "
    "subnet.\n\nSee TROUBLESHOOTING in the manual page: man corvane",
    "没有设备回应。\n\n可能是防火墙拦截了回应，或设备位于其他子网。\n\n"
    "详见手册页的 TROUBLESHOOTING 一节：man corvane",
    "沒有設備回應。\n\n可能是防火牆擋下了回應，或設備位於其他子網路。\n\n詳見說明手冊的 TROUBLESHOOTING "
    "一節：man corvane",
};

// The language of a selector item index: 1 and 2 are Chinese, anything else (no selection included)
// English.
Language LanguageOfItem(int itemIndex);

// A text chosen by the selector's item index where it is shown, by LanguageOfItem.
const char* PickByLanguage(int itemIndex, const std::array<const char*, LanguageCount>& texts);

}  // namespace corvane::ui
