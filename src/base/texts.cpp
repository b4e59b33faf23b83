/*
 * Holds the program's texts as two parallel tables, one per language, and looks them up by TextId.
 * The tables are matched to the enum by position alone, so a new text needs its enumerator and an
 * entry at the same place in both tables.
 */
#include "base/texts.h"

namespace {

// Entries follow the order of TextId. A missing entry would shift the later texts by one and leave
// a null at the end, while one too many does not compile. Adjacent literals without a comma
// between them join into one text, as in the help options, so a dropped comma merges two entries.
const wchar_t* const Japanese[TextCount] = {
    L"ZORVANE - boot error",
    L"起動中のKELTRAが見つからないか、またはバージョンが合いません。",
    L"KELTRAの情報が取得できません。起動を中止します。",
    L"KELTRAの共有メモリが開けません。起動を中止します。",
    L"このチャンネルにマスクを設定／解除(&M)",
    L"このチャンネル以外を全部マスクする(&A)",
    L"全てのマスクを解除(&C)",
    L"全てのマスク状態を反転(&R)",
    L"ダブルクリックで(&D)",
    L"マスク設定／解除(&M)",
    L"他チャンネルをマスク(&A)",
    L"ZORVANE ver0.14",
    L"About ZORVANE",
    L"ZORVANE ver0.14",
    L"リリース",
    L"コミット",
    L"MITライセンスのフリーソフトウェアです（LICENSE.txt を参照）。",
    L"使い方の説明:",
    L"使い方の説明は配布 zip の README.txt にあります。",
    L"ZORVANE - theme",
    L"次のテーマが見つかりません。標準の配色で表示します。",
    L"探したファイル:",
    L"テーマファイルの次の行は使えません。残りの行の配色で表示します。",
    L": ",
    L" 行目:",
    L"「色の役割 = #RRGGBB」の形ではありません",
    L"この名前の色の役割はありません",
    L"色が #RRGGBB ではありません",
    L"この名前の組み込みテーマはありません",
    L"二つ目の base です",
    L"行も使えません",
    L"ZORVANE - help",
    L"オプション（- も可、大文字小文字は同じ）:\n"
    L"/3, /4: ユニット 3 つ、4 つ（保存値が優先）\n"
    L"/c: キーボードの別の配色\n"
    L"/h: 高速モード（16 ms ごとに描画）\n"
    L"/z1～/z4: 拡大（1 画素を 1～4 倍で描画）\n"
    L"/d<ms>: 表示の遅延 0～1000 ms（/d250）\n"
    L"/r: 全体を記録（F9 で記録の開始、停止）\n"
    L"/t<名前>: テーマ（名前かファイル、/tstream）\n"
    L"/?, --help: この説明。他は無視されます。",
    L"設定: HKCU\\Software\\Brinmoor\\ZORVANE\\Options\n"
    L"KeyboardUnits: ユニット数 1～4（＋／－ボタン）\n"
    L"DisplayPositionX1～X4: ウィンドウの左端\n"
    L"DisplayPositionY1～Y4: ウィンドウの上端\n"
    L"Zoom: 1～4、DisplayDelay: 0～1000 ms\n"
    L"RecordFolder: 記録の保存先\n"
    L"Language: en で英語、ja で日本語\n"
    L"Theme: テーマの名前かファイル",
    L"設定: 上の名前（Language: en で英語）",
};

// Must match the Japanese table entry for entry. Fragments such as ", line " and ":" go around a
// number, and the Japanese pair places its words after the number instead, so each language's pair
// has to be changed together.
const wchar_t* const English[TextCount] = {
    L"ZORVANE - boot error",
    L"KELTRA is not running, or its version does not match.",
    L"Cannot get KELTRA's information. Start-up is cancelled.",
    L"Cannot open KELTRA's shared memory. Start-up is cancelled.",
    L"&Mask or unmask this channel",
    L"Mask &all other channels",
    L"&Clear all masks",
    L"&Reverse all masks",
    L"On &double-click",
    L"&Mask or unmask the channel",
    L"Mask &all others",
    L"ZORVANE ver0.14",
    L"About ZORVANE",
    L"ZORVANE ver0.14",
    L"Release",
    L"commit",
    L"Free software under the MIT licence: see LICENSE.txt.",
    L"The user's guide:",
    L"The user's guide is README.txt in the release zip.",
    L"ZORVANE - theme",
    L"This theme was not found; the classic colours are shown.",
    L"Looked for:",
    L"These lines of the theme file cannot be used; the rest of it is shown.",
    L", line ",
    L":",
    L"not of the form role = #RRGGBB",
    L"no such colour role",
    L"the colour is not #RRGGBB",
    L"no built-in theme of that name",
    L"a second base",
    L"more lines cannot be used",
    L"ZORVANE - help",
    L"Options (- works as /, and case does not matter):\n"
    L"/3, /4: 3 or 4 units (a stored count wins)\n"
    L"/c: alternate colouring of the keyboards\n"
    L"/h: high speed, a frame every 16 ms\n"
    L"/z1 to /z4: zoom, each pixel 1 to 4 times\n"
    L"/d<ms>: display delay, 0 to 1000 ms (/d250)\n"
    L"/r: record the session (F9: start, stop)\n"
    L"/t<name>: theme, a name or a file (/tstream)\n"
    L"/?, --help: this box. Others are ignored.",
    L"Settings, under\nHKCU\\Software\\Brinmoor\\ZORVANE\\Options:\n"
    L"KeyboardUnits: 1 to 4 (the + and - buttons)\n"
    L"DisplayPositionX1 to X4: the window's left\n"
    L"DisplayPositionY1 to Y4: the window's top\n"
    L"Zoom: 1 to 4, DisplayDelay: 0 to 1000 ms\n"
    L"RecordFolder: where recordings go\n"
    L"Language: en for English, ja for Japanese\n"
    L"Theme: a theme's name or file",
    L"Settings: the names above (Language: en for English)",
};

}  // namespace

// Returns a pointer to a string literal, which lives as long as the program and must not be freed
// or written to.
const wchar_t* UiText(Language language, TextId id) {
  // TextCount and numbers cast to TextId can reach this point; they get a visible placeholder
  // instead of a read outside the table.
  if (id < 0 || id >= TextCount) return L"?";
  // Any value other than English selects Japanese.
  return (language == Language::English ? English : Japanese)[id];
}
