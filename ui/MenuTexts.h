#pragma once

#include <array>

#include "ui/CaptionTable.h"

namespace corvane::ui {

// The entries of the two context menus, by language number; & marks the key that picks an entry.
using MenuText = std::array<const char*, LanguageCount>;

// On a device in the device list.
inline constexpr MenuText CopyDeviceAddressText = {"Copy &address", "复制地址(&A)", "複製位址(&A)"};
inline constexpr MenuText CopyLanMacText = {"Copy LAN &MAC", "复制对内网卡网卡号码(&M)",
                                            "複製對內網卡網卡號碼(&M)"};
inline constexpr MenuText CopyPageAddressText = {"Copy pa&ge address", "复制管理网页地址(&G)",
                                                 "複製管理網頁位址(&G)"};
inline constexpr MenuText OpenManagementPageText = {"Open management &page", "进入管理网页(&P)",
                                                    "進入管理網頁(&P)"};
inline constexpr MenuText OpenSharesText = {"Open &shares", "打开分享资料夹(&S)", "開啟分享資料夾(&S)"};

// At the end of the device list's menu, also on its empty space.
inline constexpr MenuText SearchAnotherNetworkText = {"Search another &network…", "搜寻其他网络(&N)…",
                                                      "搜尋其他網路(&N)…"};

// On a folder row of the folder list.
inline constexpr MenuText OpenFolderText = {"&Open", "打开(&O)", "開啟(&O)"};
inline constexpr MenuText CopyShareAddressText = {"Copy share &address", "复制分享地址(&A)",
                                                  "複製分享位址(&A)"};

// The box shown when nothing on the desktop could open a share, before its address.
inline constexpr MenuText ShareNotOpenedText = {
    "No file manager could open the shared folder. Type its address into one:",
    "没有文件管理器能打开这个分享资料夹。请把它的地址输入文件管理器：",
    "沒有檔案管理員能開啟這個分享資料夾。請把它的位址輸入檔案管理員：",
};

// The box shown when the desktop's opener could not open a management page, before its address.
inline constexpr MenuText PageNotOpenedText = {
    "No web browser could open the management page. Type its address into one:",
    "没有网页浏览器能打开这个管理网页。请把它的地址输入网页浏览器：",
    "沒有網頁瀏覽器能開啟這個管理網頁。請把它的位址輸入網頁瀏覽器：",
};

}  // namespace corvane::ui
