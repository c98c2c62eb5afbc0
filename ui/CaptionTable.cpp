/*
 * Stores the captions as rows of three texts in Language order, and picks a text by a selector
 * index that LanguageOfItem first brings into 0 to 2.
 */
#include "ui/CaptionTable.h"

namespace corvane::ui {

// With fewer than sixteen rows this would still compile, leaving null control names and texts at
// the end.
const std::array<CaptionRow, 16> CaptionTable = {{
    {"Lab_Refresh_List", -1, {"Refresh List", "搜寻设备", "搜尋設備"}},
    {"Lab_Access_via_web", -1, {"Access via web", "进入管理网页", "進入管理網頁"}},
    {"Lab_File_Share", -1, {"File Share", "分享资料夹", "分享資料夾"}},
    {"Lab_About", -1, {"About", "关于", "關於"}},
    {"Lab_Quit", -1, {"Quit", "离开", "離開"}},
    {"Lab_Basic_Information", -1, {"Basic Information", "基本资讯", "基本資訊"}},
    {"Lab_LAN_IP", -1, {"LAN IP:", "对内网卡IP:", "對內網卡 IP:"}},
    {"Lab_LAN_MAC", -1, {"LAN MAC:", "对内网卡网卡号码:", "對內網卡網卡號碼:"}},
    {"Lab_WAN_IP", -1, {"WAN IP:", "对外网卡IP:", "對外網卡 IP:"}},
    {"Lab_WAN_MAC", -1, {"WAN MAC:", "对外网卡网卡号码:", "對外網卡網卡號碼:"}},
    {"Lab_Language", -1, {"Language", "语系", "語系"}},
    {"GBX_Device_List", -1, {"Device List", "设备列表", "設備列表"}},
    {"GBX_USB_Information", -1, {"Folder Information", "目录资讯", "目錄資訊"}},
    {"UsbList", 0, {"Folder", "目录名称", "目錄名稱"}},
    {"UsbList", 1, {"Space", "总容量", "總容量"}},
    {"UsbList", 2, {"Free Space", "剩余容量", "剩餘容量"}},
}};

Language LanguageOfItem(int itemIndex) {
    if (itemIndex == SimplifiedChinese || itemIndex == TraditionalChinese) {
        return static_cast<Language>(itemIndex);
    }
    return English;
}

const char* PickByLanguage(int itemIndex, const std::array<const char*, LanguageCount>& texts) {
    // No selection, -1, becomes 0 before the cast; cast directly, it would be a huge subscript.
    return texts[static_cast<std::size_t>(LanguageOfItem(itemIndex))];
}

}  // namespace corvane::ui
