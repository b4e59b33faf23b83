#include "base/texts.h"

namespace {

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
    L"テーマファイルの次の行は使えません。残りの行の配色で表示します。",
    L": ",
    L" 行目:",
    L"「色の役割 = #RRGGBB」の形ではありません",
    L"この名前の色の役割はありません",
    L"色が #RRGGBB ではありません",
    L"この名前の組み込みテーマはありません",
    L"二つ目の base です",
    L"行も使えません",
};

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
    L"These lines of the theme file cannot be used; the rest of it is shown.",
    L", line ",
    L":",
    L"not of the form role = #RRGGBB",
    L"no such colour role",
    L"the colour is not #RRGGBB",
    L"no built-in theme of that name",
    L"a second base",
    L"more lines cannot be used",
};

}  // namespace

const wchar_t* UiText(Language language, TextId id) {
  if (id < 0 || id >= TextCount) return L"?";
  return (language == Language::English ? English : Japanese)[id];
}
