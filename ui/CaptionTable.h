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
    "subnet: to reach them beyond a router, choose Search another network… (Ctrl+L).",
    "没有设备回应。\n\n可能是防火墙拦截了回应，或设备位于其他子网：要搜寻路由器后面的设备，请选择"
    "「搜寻其他网络…」(Ctrl+L)。",
    "沒有設備回應。\n\n可能是防火牆擋下了回應，或設備位於其他子網路：要搜尋路由器後面的設備，請選擇"
    "「搜尋其他網路…」(Ctrl+L)。",
};
// After the notice, where to read on: the manual page where it is installed, else the README's section
// (%1, the README of the source the program was built from).
inline constexpr std::array<const char*, LanguageCount> NoAnswerManualPointer = {
    "See TROUBLESHOOTING in the manual page: man corvane",
    "详见手册页的 TROUBLESHOOTING 一节：man corvane",
    "詳見說明手冊的 TROUBLESHOOTING 一節：man corvane",
};
inline constexpr std::array<const char*, LanguageCount> NoAnswerReadmePointer = {
    "See Troubleshooting in the README: %1",
    "详见 README 的 Troubleshooting 一节：%1",
    "詳見 README 的 Troubleshooting 一節：%1",
};

// The dialog "Search another network…", which sends a search to addresses beyond a router.
using LanguageText = std::array<const char*, LanguageCount>;
inline constexpr LanguageText SearchTargetsTitle = {"Search another network…", "搜寻其他网络…",
                                                    "搜尋其他網路…"};
inline constexpr LanguageText SearchTargetsHelp = {
    "Type an address, a host name, a subnet's broadcast address or a range such as 192.168.2.0/24 (at most "
    "4096 addresses). Separate several with spaces.",
    "输入地址、主机名称、子网的广播地址，或如 192.168.2.0/24 的网段（最多 4096 "
    "个地址）。多个之间以空格分隔。",
    "輸入位址、主機名稱、子網路的廣播位址，或如 192.168.2.0/24 的網段（最多 4096 "
    "個位址）。多個之間以空格分隔。",
};
// The example in the empty field, the same in every language.
inline constexpr const char* SearchTargetsExample = "192.168.2.0/24  nas.example.lan  10.0.5.20";
inline constexpr LanguageText SearchTargetsSearch = {"&Search", "搜寻(&S)", "搜尋(&S)"};
inline constexpr LanguageText SearchTargetsCancel = {"Cancel", "取消", "取消"};
// Why the typed targets cannot be searched; %1 is the target, %2 how many addresses it holds, or the
// address of it that leads to this computer.
inline constexpr LanguageText TargetsEmptyText = {"Type at least one address, host name or range.",
                                                  "请至少输入一个地址、主机名称或网段。",
                                                  "請至少輸入一個位址、主機名稱或網段。"};
inline constexpr LanguageText TargetMalformedText = {
    "%1 is not an IPv4 address, a host name or a range such as 192.168.2.0/24.",
    "%1 不是 IPv4 地址、主机名称或如 192.168.2.0/24 的网段。",
    "%1 不是 IPv4 位址、主機名稱或如 192.168.2.0/24 的網段。",
};
inline constexpr LanguageText TargetNotLookedUpText = {"%1 could not be looked up.", "无法查询主机名称 %1。",
                                                       "無法查詢主機名稱 %1。"};
inline constexpr LanguageText TargetTooWideText = {
    "%1 holds %2 addresses; a search reaches at most 4096 (a /20).",
    "%1 含有 %2 个地址；一次搜寻最多 4096 个（一个 /20）。",
    "%1 含有 %2 個位址；一次搜尋最多 4096 個（一個 /20）。",
};
inline constexpr LanguageText TargetThisComputerText = {
    "%1 leads to this computer (%2), where no device answers. Type a device's address on the network.",
    "%1 指向本机（%2），那里没有设备回应。请输入网络上设备的地址。",
    "%1 指向本機（%2），那裡沒有設備回應。請輸入網路上設備的位址。",
};

// The language of a selector item index: 1 and 2 are Chinese, anything else (no selection included)
// English.
Language LanguageOfItem(int itemIndex);

// A text chosen by the selector's item index where it is shown, by LanguageOfItem.
const char* PickByLanguage(int itemIndex, const std::array<const char*, LanguageCount>& texts);

}  // namespace corvane::ui
