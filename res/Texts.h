#pragma once

#include <string>

// Every text the program shows in its own words, English and Japanese (UTF-8).
enum TextId {
    TXT_APP_NAME = 0,
    TXT_MENU_HELP,
    TXT_MENU_ABOUT,
    TXT_FILE_NOT_FOUND,
    TXT_HINT_CSV,
    TXT_HINT_PASSWORD,
    TXT_LIST_FULL,
    TXT_VERSION_FAILED,
    TXT_SETTING_FAILED_PASSWORD,
    TXT_SETTING_FAILED,
    TXT_SETTING_UNSUPPORTED,
    TXT_SETTING_CONFIRM,
    TXT_SELECT_CAMERA,
    TXT_ENTER_PASSWORD,
    TXT_CLOSE,
    TXT_SEARCH,
    TXT_CANCEL,
    TXT_OPEN_IE,
    TXT_NO,
    TXT_MODEL,
    TXT_MAC_ADDRESS,
    TXT_VERSION,
    TXT_IP_ADDRESS,
    TXT_SUBNET_MASK,
    TXT_DEFAULT_GATEWAY,
    TXT_IP_SETTING,
    TXT_DHCP_ENABLE,
    TXT_DHCP_DISABLE,
    TXT_SETTING,
    TXT_BAD_IP,
    TXT_BAD_IP_MASK,
    TXT_BAD_GATEWAY_MASK,
    TXT_BAD_IP_GATEWAY,
    TXT_CONNECT_ERROR,
    TXT_WINSOCK_INIT_ERROR,
    TXT_WINSOCK_VERSION_ERROR,
    TXT_SOCKET_ERROR,
    TXT_PCAP_FINDALLDEVS_ERROR,
    TXT_PCAP_OPEN_LIVE_ERROR,
    TXT_WINPCAP_ERROR,
    TXT_WINPCAP_IN_USE,
    TXT_NO_INTERFACE,
    TXT_CHECKING_ADDRESS,
    TXT_ADDRESS_IN_USE,
    TXT_ADDRESS_NOT_CHECKED,
    TXT_SETTING_PROGRESS,
    TXT_WAITING_FOR_CAMERA,
    TXT_CAMERA_ANSWERS,
    TXT_CAMERA_NOT_BACK,
    TXT_CAMERA_NOT_WATCHED,
    TXT_TEMPORARY_ADDRESS_NOT_ALLOWED,
    TXT_DETAILS_FAILED,
    TXT_DETAILS_FAILED_MORE,
    TXT_DETAILS_NOT_READ,
    TXT_SEARCH_PORT_TAKEN,
    TXT_PASSWORD_TOO_LONG,
    TXT_INTERFACES_LEFT_OUT,
    TXT_NO_SUCH_INTERFACE,
    TXT_CAMERA_NOT_ASKED,
    TXT_SETTING_NOT_REACHED,
    TXT_REASON_HELD_ELSEWHERE,
    TXT_REASON_NO_FREE_ADDRESS,
    TXT_REASON_INTERFACE_GONE,
    TXT_REASON_TEMPORARY_ADDRESSES_OFF,
    TXT_REASON_NO_ADDRESS_ADDED,
    TXT_NO_ANSWER,
    TXT_CONNECTION_LOST,
    TXT_ANSWER_NOT_UNDERSTOOD,
    TXT_QUESTION_REFUSED,
    TXT_CAMERA_GIVEN_UP,
    TXT_LIST_COPIED,
    TXT_ADDRESS_PART,
    TXT_LIST_NAME,
    TXT_SORT_BY,
    TXT_PRESENT_ADDRESS,
    TXT_CLI_USAGE,
    TXT_BATCH_PROGRESS,
    TXT_CLI_BATCH_CONFIRM,
    TXT_BATCH_CHECKING,
    TXT_BATCH_CONFIRM,
    TXT_NEW_ADDRESS,
    TXT_OK,
    TXT_BATCH_REFUSED,
    TXT_BATCH_SAME_CAMERA,
    TXT_BATCH_SAME_ADDRESS,
    TXT_BATCH_HELD_BY_PC,
    TXT_BATCH_HELD_BY_CAMERA,
    TXT_BATCH_CYCLE,
    TXT_BATCH_PAST_SUBNET,
    TXT_BATCH_DONE,
    TXT_BATCH_NOT_STARTED,
    TXT_BATCH_WAIT_STOPPED,
    TXT_BATCH_NOT_SET,
    TXT_BATCH_PLAN_NAME,
    TXT_COUNT
};

inline constexpr int LANG_ENGLISH = 0;
inline constexpr int LANG_JAPANESE = 1;

// English first: the text of id in language lang is element id * 2 + lang.
extern const char* const g_textTable[TXT_COUNT * 2];

inline const char* Text(int id, int lang) {
    return g_textTable[id * 2 + lang];
}

// The count line of the status text, which has its own formats outside the table.
std::string DetectedText(int count, int lang);

// The one text shown before the main window exists (English only).
inline constexpr const char* kSocketsInitFailed = "Windows sockets initialization failed.";

// Chooses the language from the English name of the user's language: exactly "Japanese"
// gives Japanese; anything else, an empty name included, gives English.
int LocaleTest(const std::string& englishLanguageName);
