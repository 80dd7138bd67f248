/*
 * Turns a camera row into the texts of the result list, which the CSV copy uses too. The column
 * number ties the parts together: the index into kListColumns is the one CellText switches on and
 * the sort compares by. Moving a column therefore means changing all of them alike.
 */
#include "result_list/ListText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue/ModelRules.h"
#include "model/AddressText.h"
#include "res/Messages.h"
#include "res/Texts.h"

const ListColumn kListColumns[kListColumnCount] = {
    {TXT_NO, 40, ListAlignCenter},           {TXT_MODEL, 100, ListAlignCenter},
    {TXT_IP_ADDRESS, 100, ListAlignCenter},  {TXT_SUBNET_MASK, 100, ListAlignCenter},
    {TXT_MAC_ADDRESS, 100, ListAlignCenter}, {TXT_DEFAULT_GATEWAY, 100, ListAlignCenter},
    {TXT_IP_SETTING, 100, ListAlignCenter},  {TXT_VERSION, 350, ListAlignLeft},
};

std::string ListHeaderTextFor(int column, int lang) {
    if (column < 0 || column >= kListColumnCount) return {};
    return Text(kListColumns[column].textId, lang);
}

std::string MaskText(int prefixLen) {
    // No mask has more than 32 bits: a camera that says so is shown no mask rather than a wrong
    // one.
    if (prefixLen > 32) return {};
    return Ipv4Text(PrefixMask(prefixLen));
}

std::string NumberText(int item) {
    char text[16];
    // Three digits are the least, not the most: item 0 gives 001, item 254 gives 255 and item 999
    // gives 1000.
    std::snprintf(text, sizeof text, "%03d", item + 1);
    return text;
}

std::string DhcpText(const CAMERA_INFO& row, int lang) {
    // Tested before the state, which would otherwise be shown although the search could not vouch
    // for it.
    if (row.IsUnvouched(CAMERA_INFO::kUnvouchedDhcp)) return "-";
    if (row.nDhcpState == CAMERA_INFO::kDhcpOn) return Text(TXT_DHCP_ENABLE, lang);
    if (row.nDhcpState == CAMERA_INFO::kDhcpOff) return Text(TXT_DHCP_DISABLE, lang);
    return FieldText(row.szDhcp);
}

std::string CellText(const CAMERA_INFO& row, int column, int lang) {
    switch (column) {
        case 1:
            return FieldText(row.szModel);
        case 2:
            return FieldText(row.szIp);
        case 3:
            return MaskText(row.nPrefixLen);
        case 4:
            return FieldText(row.szMac);
        case 5:
            return row.IsUnvouched(CAMERA_INFO::kUnvouchedGateway) ? "-" : FieldText(row.szGateway);
        case 6:
            return DhcpText(row, lang);
        case 7:
            return FormatVersionText(row);
        default:
            // Column 0 ends here too: its number comes from the item's position, which NumberText
            // is given and a row alone does not tell.
            return {};
    }
}
