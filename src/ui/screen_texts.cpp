/*
 * Turns the UTF-8 literals into cp932 strings and points the public tables at them.
 * loadScreenTexts first gathers pairs of target pointer and source text, then converts the
 * sources, and assigns the pointers last. The converted strings stay in one static vector, which
 * the tables point into without owning anything.
 */
#include "ui/screen_texts.h"

#include <string>
#include <vector>

#include "kit/encoding.h"

// Null until loadScreenTexts has returned 0, so a cell must not be drawn or measured before that.
const char* ScreenTextTable[kTextRows][kTextColumns] = {};
FixedTexts fixedTexts = {};

namespace {

// The texts as written, UTF-8; "　" is the full-width space.
const char* const kTableUtf8[kTextRows][kTextColumns] = {
    {"アニメーション画像を一つ挿入してください", "画像は一つまでです", "画像ファイルと認識できませんでした",
     "再度画像を一つ挿入してください", "画像ファイル名を半角英数字にしてみてください", "背景色を変える"},
    {"この画像で開始します", "いいえの場合にはこの画像データを消去します",
     "(320×240以上の画像は縮小して表示しています)", "はい", "いいえ", "保存されているセル情報をロードする",
     "ファイル読み込みエラーの為、ロードはできません"},
    {"アニメーションセルの情報を入力してください", "画像サイズ", "分割数(横×縦)", "※分割数 1～320",
     "↓入力フォーム↓", "12345×12345", "次へ", "※1セルサイズ横、縦ともに2以上でなければ押せません", "前に戻る",
     "赤で囲まれたところはカットされます"},
    {"アニメーション化したいセルの順番を左クリックで登録してください", "画像右側には再生順が表示されます",
     "登録されたセル上右クリックでそのセルを順に消去できます", "(横,縦)=", "登録セル数最大です", "スタート",
     "前に戻る", "最低一つ以上セルを登録してください"},
    {"設定を調節し、再生を押して下さい", "設　定", "スピード", "  連続再生", "  枠無し", "再　生", "前に戻る",
     "セルの設定を保存する", "この設定ままアニメ画像を変える", "ファイル書き込み成功", "ファイル書き込み失敗",
     "初めからやり直す", "透過色を指定する"},
    {"上記と同じサイズの画像を挿入してください", "前に戻る", "先ほどと同じファイルを挿入してください",
     "ファイルが異なります"},
    {"コメントを全角25字以内（半角50字以内）で入力してください", "オーバーした文字はカットされます", "前に戻る"},
    {"ロードしたいデータをクリックしてください", "サイズエラー", "前に戻る", "これでよろしいですか？", "画像サイズ",
     "分割数(横×縦)", "はい", "いいえ", "file name", "コメントメモ"},
    {"透過色にしたい場所をクリックしてください", "前に戻る"},
};

// Owns the converted bytes; filled once, never resized afterwards.
std::vector<std::string>& convertedTexts() {
  // A function-local static lives until the program exits, which keeps the pointers handed out
  // from it valid between frames.
  static std::vector<std::string> texts;
  return texts;
}

}  // namespace

int loadScreenTexts() {
  std::vector<std::string>& texts = convertedTexts();
  texts.clear();
  std::vector<const char**> targets;
  std::vector<const char*> sources;
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      // Cleared before the test below, so an empty cell reads as null, and a conversion that fails
      // later leaves the whole table null.
      ScreenTextTable[r][c] = nullptr;
      // Rows shorter than kTextColumns are padded with null: the last row has two texts, so its
      // columns 2 to 12 are skipped here.
      if (kTableUtf8[r][c]) {
        targets.push_back(&ScreenTextTable[r][c]);
        sources.push_back(kTableUtf8[r][c]);
      }
    }
  }
  // Formats can share the conversion with plain texts: "%d" and "%s" are ASCII, which cp932
  // encodes with the same bytes.
  const std::pair<const char**, const char*> fixed[] = {
      {&fixedTexts.bannerFailed, "画像データ保存領域確保に失敗しました。"},
      {&fixedTexts.bannerRetry, "再度試行してください"},
      {&fixedTexts.bannerPressEnter, "enterキーを押してください。"},
      {&fixedTexts.acrossNumber, "横：%d"},
      {&fixedTexts.downNumber, "縦：%d"},
      {&fixedTexts.acrossTemplate, "横：123"},
      {&fixedTexts.number, "%d"},
      {&fixedTexts.times, "×"},
      {&fixedTexts.previousPage, "＜"},
      {&fixedTexts.nextPage, "＞"},
      {&fixedTexts.orderEntry, "(%d,%d)"},
      {&fixedTexts.plain, "%s"},
      {&fixedTexts.countsPair, "%d×%d"},
      {&fixedTexts.sizeTitle, "サイズ"},
      {&fixedTexts.countsTitle, "分割数"},
      {&fixedTexts.ellipsis, "..."},
      {&fixedTexts.noComment, "No Comment"},
      {&fixedTexts.followSizeDiffers, "サイズが変わったため読み込めません(新しいサイズ：%d×%d)"},
      {&fixedTexts.followUnreadable, "画像ファイルと認識できないため読み込めません"},
      {&fixedTexts.followMissing, "ファイルが見つからないため読み込めません"},
  };
  for (const auto& [target, source] : fixed) {
    targets.push_back(target);
    sources.push_back(source);
  }
  for (const char* source : sources) {
    std::string bytes;
    // Leaves before any pointer is assigned in this call.
    if (!utf8ToCp932(source, bytes)) return -1;
    texts.push_back(bytes);
  }
  // The pointers are taken after the last push_back, because a growing vector moves its strings,
  // and a short string keeps its bytes inside the moved object. Index i means the same text in
  // targets, sources and texts.
  for (size_t i = 0; i < targets.size(); ++i) *targets[i] = texts[i].c_str();
  return 0;
}
