/*
 * Holds the program's wording as one flat array of pointers, where two neighbouring elements are
 * the English and the Japanese of one text, and builds the count line separately. A text is found
 * by arithmetic alone: TXT_FILE_NOT_FOUND is 3, so its Japanese is element 3 * 2 + 1 = 7. A pair
 * therefore has to stand at the place its identifier has in the enum; one added, dropped or moved
 * on one side alone shifts the texts after it. LocaleTest yields the language number that both the
 * lookup and DetectedText take.
 */
#include "res/Texts.h"

#include <cstdio>

// One pair a line (or two), English first, in identifier order.
// clang-format off
const char* const g_textTable[TXT_COUNT * 2] = {
    "Nalder Tarvex", "Nalder Tarvex",
    "View Help", "ヘルプの表示",
    "About Nalder Tarvex", "Nalder Tarvex について",
    "File not found.", "ファイルが見つかりませんでした。",
    "[CTRL+C]: The contents of a list are changed into CSV and it copies to a clipboard.",
    "[CTRL+C]: リストの内容をCSV形式でクリップボードにコピーします。",
    "Please input admin password, and push the search button.",
    "admin passwordを入力して検索ボタンを押してください。",
    "The number of connected products exceeded the list. The maximum is 255.",
    "接続されている機器の台数が最大表示リスト数を越えています。(最大表示 : \"255\"まで)",
    // One text written over two lines.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "There is product that failed in the Version acquisition.\r Please confirm PC's network "
    "setting and admin password.",
    "Version取得に失敗した機種があります。\rPCのネットワーク設定とadmin passwordを確認してください。",
    "Failed in the Setting.\r Please confirm admin password.",
    "設定できませんでした。\radmin passwordを確認してください。",
    "Failed in the Setting.", "設定できませんでした。",
    "The tool does not support the setting of this product.",
    "この機種の設定には対応していません。",
    "Setup of the selected camera is changed.", "選択したカメラの設定を変更します。",
    "Please choose camera.", "カメラを選択してください。",
    "Please input admin password.", "admin passwordを入力してください。",
    "Close", "閉じる",
    "Search", "検索",
    "Cancel", "中断",
    "Open IE", "IE起動",
    "No.", "No.",
    "Model", "機種名",
    "MAC Address", "MACアドレス",
    "    Version", "    バージョン",
    "IP Address", "IPアドレス",
    "Subnet Mask", "サブネットマスク",
    "Default Gateway", "デフォルトゲートウェイ",
    "IP Setting", "IP設定",
    "DHCP Enable", "DHCP",
    "DHCP Disable", "固定IP",
    "Setting", "設定",
    "IP Address is wrong.", "IPアドレスが不正です。",
    "IP Address / Subnet Mask is wrong.", "IPアドレス / サブネットマスクが不正です。",
    "Default Gateway / Subnet Mask is wrong.",
    "デフォルトゲートウェイ / サブネットマスクが不正です。",
    "IP Address / Default Gateway is wrong.", "IPアドレス / デフォルトゲートウェイが不正です。",
    "Connect Error", "接続できませんでした。",
    "Can not Initialized WinSock.", "WinSock初期化エラー",
    "Can not allowed WinSock Version.", "WinSockバージョンエラー",
    "Can not make socket.", "ソケット作成エラー",
    "pcap_findalldevs() Error", "pcap_findalldevs()でエラーが発生しました。",
    "pcap_open_live() Error", "pcap_open_live()でエラーが発生しました。",
    "WinPcap Error", "WinPcapエラー",
    "WinPcap Object Is Already Used.", "WinPcapオブジェクトを使用中です。",
    "No connected network interface was found.", "接続されたネットワークインターフェースが見つかりません。",
    "Checking that %s is free ...", "%s が使われていないか確認しています...",
    "IP Address %s is already used by the device %s. Nothing was written to the camera.", "IPアドレス %s は機器 %s が使用しています。カメラには何も書き込んでいません。",
    "IP Address %s could not be checked on the camera's network interface. Nothing was written to the camera.", "カメラのネットワークインターフェースでIPアドレス %s を確認できませんでした。カメラには何も書き込んでいません。",
    "Setting %d of %d ...", "設定中 %d / %d ...",
    "Waiting for the camera at %s ...", "%s でカメラの応答を待っています...",
    "The camera answers at %s.", "カメラは %s で応答しています。",
    "The camera did not answer at %s within %d s. Check the mask and the gateway.", "%s のカメラから %d 秒以内に応答がありませんでした。サブネットマスクとデフォルトゲートウェイを確認してください。",
    "The camera could not be looked for at %s.", "%s のカメラを確認できませんでした。",
    "Cameras on a subnet of their own could not be reached: the program is not allowed to add an address to the network interface.", "別のサブネットのカメラに接続できませんでした。ネットワークインターフェースにアドレスを追加する権限がありません。",
    "These cameras could not be asked:", "次のカメラに問い合わせできませんでした。",
    "and %d more", "ほか %d 台",
    "The details could not be read. Please confirm admin password.", "詳細を取得できませんでした。admin passwordを確認してください。",
    "UDP port 80 could not be taken on %s (%s), so cameras on that network may be missing. The search goes on with the other interfaces.", "%s でUDPポート80を使用できませんでした (%s)。そのネットワークのカメラが見つからないことがあります。他のインターフェースで検索を続けます。",
    "The admin password is longer than %d bytes. Nothing was sent to the cameras.", "admin passwordが %d バイトを超えています。カメラには何も送信していません。",
    "%d more connected interfaces were not searched (%d at most). nalder-tarvex-cli search --interface NAME searches them.", "接続されたインターフェースのうち %d 個は検索していません (最大 %d 個)。nalder-tarvex-cli search --interface NAME で検索できます。",
    "There is no network interface named \"%s\".", "\"%s\" という名前のネットワークインターフェースはありません。",
    "Not asked: %s.",
    "問い合わせていません: %s。",
    "The camera cannot be reached on its own network interface: %s. Nothing was written to the camera.",
    "カメラのネットワークインターフェースからカメラに接続できません: %s。カメラには何も書き込んでいません。",
    "its address is held on another network of the PC",
    "そのアドレスはPCの別のネットワークで使われています",
    "no free address on its subnet",
    "そのサブネットに空きアドレスがありません",
    "its interface is gone",
    "そのネットワークインターフェースがありません",
    "it needs a temporary address, and temporary addresses are switched off",
    "一時アドレスが必要ですが、一時アドレスは無効になっています",
    "no address could be added to its interface",
    "そのネットワークインターフェースにアドレスを追加できませんでした",
    "The camera did not answer.", "カメラから応答がありませんでした。",
    "The camera ended the connection before its answer was complete.", "カメラが応答の途中で接続を切断しました。",
    "The camera's answer could not be understood.", "カメラの応答を解釈できませんでした。",
    "The camera refused the question.", "カメラが問い合わせを拒否しました。",
    "The camera was given up: its answers took longer than %d s in all.", "カメラの応答が合計 %d 秒を超えたため、問い合わせを打ち切りました。",
    "The list is copied: %d cameras.", "リストをコピーしました: %d 台。",
    "%s, part %d of 4", "%s、4つのうち%d番目",
    "Cameras", "カメラ一覧",
    "Sort by %s", "%s で並べ替え",
    "Present IP Address", "現在のIPアドレス",
    "Usage: nalder-tarvex-cli search [--details] [--format table|csv|json|plan]\n                                [--interface NAME]... [--require] [--password-stdin]\n                                [--no-temporary-address]\n       nalder-tarvex-cli set --mac MAC --ip ADDRESS --mask MASK --gateway GATEWAY\n                             [--yes] [--password-stdin] [--no-temporary-address]\n       nalder-tarvex-cli set --mac MAC --mac MAC... --ip FIRST --mask MASK\n                             --gateway GATEWAY [--dry-run] [--format table|csv|json]\n                             [--yes] [--password-stdin] [--no-temporary-address]\n       nalder-tarvex-cli set --plan FILE [--dry-run] [--format table|csv|json]\n                             [--yes] [--password-stdin] [--no-temporary-address]\n       nalder-tarvex-cli interfaces [--format table|json]\n       nalder-tarvex-cli --help | --version\n\nFinds the network cameras on the networks this computer is attached to, and gives\nthem fixed IP addresses, one camera or a whole site at once.\n\nsearch: lists the cameras on standard output.\n  --details          also ask each camera its gateway, DHCP state and firmware\n                     version (needs the admin password); exit 1 when the details\n                     of a camera could not be read, one line each on stderr\n  --format FORMAT    table (the default), csv, json, or plan: the cameras as a\n                     plan file for set --plan, with their present values\n  --interface NAME   search on this interface only; may be given more than once\n  --require          fail (exit 1) when no camera is found\n  --no-temporary-address\n                     do not give the interface a temporary address on the subnet\n                     of a camera that the computer has no address in (such a\n                     camera is then listed and not asked)\nset: gives the camera with this MAC address a fixed address (DHCP off).\n  --mac MAC          aa:bb:cc:dd:ee:ff or aa-bb-cc-dd-ee-ff; given several times,\n                     the cameras get consecutive addresses from --ip on, in the\n                     order given, taken addresses skipped\n  --ip, --mask, --gateway ADDRESS\n                     the new values, as dotted quads\n  --plan FILE        set the cameras of a plan file: one camera a line,\n                     mac,ip,mask,gateway (comma or semicolon; a mask may be /24;\n                     a header line, blank lines and lines of # are skipped)\n  --dry-run          run every check, the address probes included, print the\n                     plan with each line's verdict and write nothing\n  --format FORMAT    the plan or the report: table (the default), csv or json\n  --yes              do not ask before writing to the camera\n  --password-stdin   read the admin password from the first line of standard\n                     input instead of asking for it at the terminal\n  Several cameras are checked as a whole before anything is written; a plan\n  refused writes nothing (exit 2). The report, one line per camera, goes to\n  standard output; exit 1 when any camera failed or did not come back.\ninterfaces: every network interface, whether the search takes it and why not,\n  its IPv4 addresses and whether its capture can be opened.\n\nCommissioning a site: search --details --format plan > site.csv, edit the\naddresses in a spreadsheet, set --plan site.csv --dry-run, then set --plan\nsite.csv.\n\nThe password is never taken as an argument, which other users could read.\nExit status: 0 done, 1 failed, 2 wrong usage.\n",
    "使い方: nalder-tarvex-cli search [--details] [--format table|csv|json|plan]\n                                [--interface NAME]... [--require] [--password-stdin]\n                                [--no-temporary-address]\n        nalder-tarvex-cli set --mac MAC --ip ADDRESS --mask MASK --gateway GATEWAY\n                              [--yes] [--password-stdin] [--no-temporary-address]\n        nalder-tarvex-cli set --mac MAC --mac MAC... --ip FIRST --mask MASK\n                              --gateway GATEWAY [--dry-run] [--format table|csv|json]\n                              [--yes] [--password-stdin] [--no-temporary-address]\n        nalder-tarvex-cli set --plan FILE [--dry-run] [--format table|csv|json]\n                              [--yes] [--password-stdin] [--no-temporary-address]\n        nalder-tarvex-cli interfaces [--format table|json]\n        nalder-tarvex-cli --help | --version\n\nこのコンピューターが接続されているネットワーク上のネットワークカメラを検索し、\n固定IPアドレスを設定します。1台ずつでも、現場のカメラをまとめてでも設定できます。\n\nsearch: カメラの一覧を標準出力に表示します。\n  --details          各カメラにデフォルトゲートウェイ、DHCPの状態、ファームウェアの\n                     バージョンも問い合わせます (admin passwordが必要です)。詳細を\n                     取得できなかったカメラがあれば1台ずつ標準エラーに表示し、\n                     終了コード1で終了します\n  --format FORMAT    table (既定)、csv、json、または plan (現在の値のままの\n                     set --plan 用の計画ファイル)\n  --interface NAME   このインターフェースだけで検索します。複数回指定できます\n  --require          カメラが見つからないときは失敗 (終了コード1) とします\n  --no-temporary-address\n                     コンピューターがアドレスを持たないサブネットのカメラのために、\n                     インターフェースに一時アドレスを追加しません (そのような\n                     カメラは一覧に表示され、問い合わせません)\nset: このMACアドレスのカメラに固定アドレスを設定します (DHCPは無効になります)。\n  --mac MAC          aa:bb:cc:dd:ee:ff または aa-bb-cc-dd-ee-ff。複数回指定すると、\n                     指定した順に --ip から連続するアドレスを設定します (使用中の\n                     アドレスは飛ばします)\n  --ip, --mask, --gateway ADDRESS\n                     新しい値 (ドット区切りの10進数)\n  --plan FILE        計画ファイルのカメラを設定します。1行に1台、\n                     mac,ip,mask,gateway (コンマまたはセミコロン区切り、マスクは /24\n                     でも可。見出し行、空行、# で始まる行は読み飛ばします)\n  --dry-run          アドレスの確認を含むすべての検査を行い、各行の判定とともに\n                     計画を表示します。何も書き込みません\n  --format FORMAT    計画または結果の形式: table (既定)、csv または json\n  --yes              カメラに書き込む前に確認しません\n  --password-stdin   admin passwordを端末で尋ねずに、標準入力の最初の行から読み取ります\n  複数のカメラは書き込む前にまとめて検査します。拒否された計画は何も書き込みません\n  (終了コード2)。結果は1台1行で標準出力に表示します。失敗したカメラや応答が\n  戻らなかったカメラがあれば終了コード1で終了します。\ninterfaces: すべてのネットワークインターフェースについて、検索に使うかどうかとその理由、\n  IPv4アドレス、キャプチャーを開けるかどうかを表示します。\n\n現場の設定: search --details --format plan > site.csv で計画ファイルを作り、\n表計算ソフトでアドレスを編集して、set --plan site.csv --dry-run で確認してから\nset --plan site.csv を実行します。\n\nパスワードは他のユーザーから読めるため、引数では受け付けません。\n終了コード: 0 成功、1 失敗、2 使い方の誤り。\n",
    "Setting the cameras: %d of %d done ...", "カメラを設定中: %d / %d 台完了 ...",
    "The setup of these %d cameras is changed:", "次の %d 台のカメラの設定を変更します:",
    "Checking the addresses of %d cameras ...", "%d 台のカメラのアドレスを確認しています...",
    "Setup of the %d selected cameras is changed (DHCP Disable).", "選択した %d 台のカメラの設定を変更します (固定IP)。",
    "New IP Address", "新しいIPアドレス",
    "OK", "OK",
    "Nothing was written: these cameras cannot be set so.", "何も書き込んでいません。次のカメラはこのように設定できません。",
    "It is the same camera as No. %s.", "No. %s と同じカメラです。",
    "Its new address %s is given to No. %s too.", "新しいアドレス %s は No. %s にも割り当てられています。",
    "Its new address %s is this PC's.", "新しいアドレス %s はこのPCが使用しています。",
    "Its new address %s is held by No. %s, which is not set with it.", "新しいアドレス %s は一緒に設定しない No. %s が使用しています。",
    "Its new address %s is No. %s's, which takes this camera's address in turn: set one of them on its own first.", "新しいアドレス %s は No. %s のアドレスで、そのカメラがこのカメラのアドレスを使います。どちらかを先に1台ずつ設定してください。",
    "No free address is left for it in the subnet.", "サブネット内に空いているアドレスが残っていません。",
    "%d of %d cameras answer at their new addresses.", "%d / %d 台のカメラが新しいアドレスで応答しています。",
    "Not started: the setting was stopped first.", "設定が停止されたため、開始しませんでした。",
    "Written; the wait for it at %s was stopped.", "書き込み済みです。%s での応答待ちを停止しました。",
    "Not set.", "設定していません。",
    "The new addresses", "新しいアドレス",
};
// clang-format on

std::string DetectedText(int count, int lang) {
    // 64 bytes hold the longest result with room to spare. The Japanese wording is 12 characters
    // of 3 bytes each in UTF-8, 36 in all; a 32-bit int prints as at most 11 characters, as
    // -2147483648 does; with the ending zero that makes 48. The English plural needs at most 19 +
    // 11 + 1 = 31. A longer wording has to be counted again in bytes, not in characters: snprintf
    // would not write past the buffer but would cut the text, perhaps in the middle of a
    // character.
    char buf[64];
    if (lang == LANG_JAPANESE) {
        // Japanese has the same wording for one and for many, so the language is tested before the
        // count and one format serves 1 and 5 alike. Only the exact value LANG_JAPANESE leads
        // here; with another lang the English formats below are used. Text is less forgiving: it
        // adds lang to the index, so a lang of 2 would read the English of the identifier after
        // the one asked for.
        std::snprintf(buf, sizeof buf, "%d台の機器を検出しました。", count);
    } else if (count == 1) {
        // The singular is for exactly 1 and gives "Detected 1 product." The number still goes
        // through the format instead of being written into it, so the three branches take the same
        // argument and differ in wording alone.
        std::snprintf(buf, sizeof buf, "Detected %d product.", count);
    } else {
        // Takes every count but 1, zero included, because English uses the plural for none: 0
        // gives "Detected 0 products." and 12 gives "Detected 12 products." A negative count has
        // no branch of its own and would be printed with its sign. Apart from the "s" the format
        // equals the one above, so a change of wording has to be made in both.
        std::snprintf(buf, sizeof buf, "Detected %d products.", count);
    }
    // The array ends with this call, so the text is copied here into a std::string that the caller
    // owns and may keep. The copy stops at the ending zero, which snprintf writes even when it has
    // to cut, and each of the three branches has filled the array by now. A pointer from Text is
    // different: it leads to a literal that lasts as long as the program, and needs no copy.
    return buf;
}

// The number returned is itself the offset inside a pair of the table, 0 or 1, so it can be handed
// to Text and DetectedText as it is. The name has to be the plain English one, without a region or
// a code: "Japanese" gives 1, while "Japanese (Japan)", "ja-JP" and "日本語" give 0. The function
// does not ask the system for the language and remembers nothing; the caller brings the name and
// keeps the result.
int LocaleTest(const std::string& englishLanguageName) {
    // Whole strings are compared byte for byte, so case and blanks count: "japanese" and "Japanese
    // " with a trailing blank both give English. With English as the fallback an unexpected name
    // still yields a usable index, and the caller has no error to handle. A third language would
    // take more than another test here, since the table has two elements for each identifier and
    // Text multiplies by 2.
    return englishLanguageName == "Japanese" ? LANG_JAPANESE : LANG_ENGLISH;
}
