/*
 * Converts the screens' texts from UTF-8 to CP932 and hands them out as pointers. loadScreenTexts
 * fills ScreenTextTable and fixedTexts with the Japanese texts in either language; when English is
 * chosen it also pairs each translated Japanese pointer with its English text, and shownText swaps
 * one for the other. The language must therefore be set with useScreenLanguage before the load.
 * The pointers last until the next load, which discards the strings behind them.
 */
#include "texts/screen_texts.h"

#include <string>
#include <vector>

#include "kit/encoding.h"

// All null until loadScreenTexts has run; afterwards null only where a row has fewer texts than
// kTextColumns.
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
     "赤で囲まれたところはカットされます", "推測する", "推測できません"},
    {"アニメーション化したいセルの順番を左クリックで登録してください", "画像右側には再生順が表示されます",
     "登録されたセル上右クリックでそのセルを順に消去できます", "(横,縦)=", "登録セル数最大です", "スタート",
     "前に戻る", "最低一つ以上セルを登録してください", "全部", "クリア"},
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

// The English counterparts, ASCII, cell by cell. Each is drawn centred in the
// span its Japanese text takes, and its glyphs stay inside that span. Null where the Japanese text is
// only measured ("12345×12345" places the number fields). Check rows keep the
// two leading blanks that leave room for the tick circle.
const char* const kEnglishTableUtf8[kTextRows][kTextColumns] = {
    {"Drop one animation image here", "One image only", "Could not read it as an image", "Drop one image again",
     "Try an ASCII-only file name", "Background"},
    {"Use this image?", "Choosing No discards this image", "(Images over 320x240 are shown reduced)", "Yes", "No",
     "Load a saved cell setup", "Cannot load: the file could not be read"},
    {"Enter how the sheet splits into cells", "Size (px)", "Cols x rows", "Each 1 to 320", "Type below", nullptr,
     "Next", "Next needs cells of at least 2x2 pixels", "Back", "The red areas are cut off", "Guess",
     "No grid found"},
    {"Left-click the cells in the order they should play", "Play order shows on the right",
     "Right-click a cell to remove its latest entry", "(x,y)=", "Order is full", "Start", "Back",
     "Choose at least one cell", "All", "Clear"},
    {"Set it up, then press Play", "Setup", "Speed", "  Loop", "  Bare", "Play", "Back", "Save this setup",
     "Swap image, keep this setup", "File saved", "Could not save", "Start over", "Transparency"},
    {"Drop an image of the size above", "Back", "Drop the same file as before", "Not the same file"},
    {"Type a comment: up to 50 characters (25 wide)", "Anything longer is cut off", "Back"},
    {"Click the setup to load", "Wrong size", "Back", "Load this setup?", "Size (px)", "Cols x rows", "Yes", "No",
     "File name", "Comment"},
    {"Click the colour to make transparent", "Back"},
};

// Read by loadScreenTexts when it builds the pairs.
Language spokenLanguage = Language::Japanese;

// Owns the converted bytes; filled once, never resized afterwards.
std::vector<std::string>& convertedTexts() {
  static std::vector<std::string> texts;
  return texts;
}

// Empty while Japanese is spoken, so each text is then shown as it was measured.
std::vector<ShownText>& shownPairs() {
  static std::vector<ShownText> pairs;
  return pairs;
}

}  // namespace

// Changes only the stored choice; the texts already loaded keep their language until
// loadScreenTexts runs again.
void useScreenLanguage(Language language) { spokenLanguage = language; }

Language screenLanguage() { return spokenLanguage; }

// Gives 0, or -1 at the first text that CP932 cannot hold. The pointers are set only after every
// conversion has worked, so a failure leaves the table all null and no pairs.
int loadScreenTexts() {
  std::vector<std::string>& texts = convertedTexts();
  std::vector<ShownText>& pairs = shownPairs();
  texts.clear();
  pairs.clear();
  // Where each Japanese text goes, its source and its English counterpart (or null).
  struct Source {
    // The address of the slot to fill, kept so that the slot can be set once all strings are in
    // place.
    const char** target;
    const char* japanese;
    // A counterpart that is a format takes the same numbers in the same order as the Japanese one,
    // since it can stand in for it with the same arguments.
    const char* english;
  };
  std::vector<Source> sources;
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      ScreenTextTable[r][c] = nullptr;
      // The English text is taken from the same row and column, so the two tables must stay
      // aligned: a text inserted in one alone would pair every later text of that row wrongly.
      if (kTableUtf8[r][c]) sources.push_back({&ScreenTextTable[r][c], kTableUtf8[r][c], kEnglishTableUtf8[r][c]});
    }
  }
  // Not translated: texts only measured, formats of numbers, symbols, and
  // "No Comment", which is written into the list file.
  const Source fixed[] = {
      {&fixedTexts.bannerFailed, "画像データ保存領域確保に失敗しました。", "No memory for the image data."},
      {&fixedTexts.bannerRetry, "再度試行してください", "Please try again."},
      {&fixedTexts.bannerPressEnter, "enterキーを押してください。", "Press the Enter key."},
      {&fixedTexts.acrossNumber, "横：%d", "W: %d"},
      {&fixedTexts.downNumber, "縦：%d", "H: %d"},
      {&fixedTexts.acrossTemplate, "横：123", nullptr},
      {&fixedTexts.number, "%d", nullptr},
      {&fixedTexts.times, "×", nullptr},
      {&fixedTexts.previousPage, "＜", nullptr},
      {&fixedTexts.nextPage, "＞", nullptr},
      {&fixedTexts.orderEntry, "(%d,%d)", nullptr},
      {&fixedTexts.plain, "%s", nullptr},
      {&fixedTexts.countsPair, "%d×%d", nullptr},
      {&fixedTexts.comma, ",", nullptr},
      {&fixedTexts.cellSizeLabel, "セルサイズ(横×縦)", "Cell (W x H)"},
      {&fixedTexts.offsetLabel, "オフセット(横,縦)", "Offset (X,Y)"},
      {&fixedTexts.gapLabel, "間隔(横,縦)", "Gap (X,Y)"},
      {&fixedTexts.sizeTitle, "サイズ", "Size"},
      {&fixedTexts.countsTitle, "分割数", "Grid"},
      {&fixedTexts.ellipsis, "...", nullptr},
      {&fixedTexts.noComment, "No Comment", nullptr},
      {&fixedTexts.followSizeDiffers, "サイズが変わったため読み込めません(新しいサイズ：%d×%d)",
       "Cannot load: the size changed (now %dx%d)"},
      {&fixedTexts.followUnreadable, "画像ファイルと認識できないため読み込めません",
       "Cannot load: not recognised as an image"},
      {&fixedTexts.followMissing, "ファイルが見つからないため読み込めません", "Cannot load: the file is missing"},
      {&fixedTexts.speedWhole, "%d フレーム = %d ms (%d コマ/秒)", "%d frames = %d ms (%d a second)"},
      {&fixedTexts.speedTenths, "%d フレーム = %d ms (%d.%d コマ/秒)", "%d frames = %d ms (%d.%d a second)"},
      {&fixedTexts.speedOneFrame, "%d フレーム = %d ms (%d コマ/秒)", "%d frame = %d ms (%d a second)"},
      {&fixedTexts.speedLoop, "%d フレーム = %d ms ・ 1周 %d.%d s", "%d frames = %d ms, loop %d.%d s"},
      {&fixedTexts.speedLoopOneFrame, "%d フレーム = %d ms ・ 1周 %d.%d s", "%d frame = %d ms, loop %d.%d s"},
      {&fixedTexts.speedLongLoop, "%d フレーム = %d ms ・ 1周 %d s", "%d frames = %d ms, loop %d s"},
      {&fixedTexts.pausedEntry, "%d / %d  (%d,%d)", nullptr},
      {&fixedTexts.pausedHeldEntry, "%d / %d  (%d,%d)  ×%d", nullptr},
      {&fixedTexts.heldOrderEntry, "(%d,%d)×%d", nullptr},
      {&fixedTexts.pingPong, "  往復", "  Yoyo"},
      {&fixedTexts.shownCandidate, "%d/%d", nullptr},
  };
  sources.insert(sources.end(), std::begin(fixed), std::end(fixed));
  const bool english = spokenLanguage == Language::English;
  // Indexes rather than pointers, because texts still grows: a push_back may move the strings, and
  // a short one such as "%d" can keep its bytes inside the string object, so an earlier c_str()
  // would dangle.
  std::vector<std::pair<size_t, size_t>> shownIndices;  // (Japanese, English) in texts
  for (const Source& source : sources) {
    std::string bytes;
    if (!utf8ToCp932(source.japanese, bytes)) return -1;
    // One string for each source, in the same order, so texts[i] is the Japanese of sources[i].
    // The loop that sets the targets relies on this.
    texts.push_back(bytes);
  }
  // Does nothing in Japanese. The English strings go after all the Japanese ones: with 100
  // sources, the first translated one, at i = 0, is recorded as {0, 100}.
  for (size_t i = 0; english && i < sources.size(); ++i) {
    if (!sources[i].english) continue;
    std::string bytes;
    if (!utf8ToCp932(sources[i].english, bytes)) return -1;
    shownIndices.push_back({i, texts.size()});
    texts.push_back(bytes);
  }
  // From here on texts must not change, as the pointers taken lead into its strings.
  for (size_t i = 0; i < sources.size(); ++i) *sources[i].target = texts[i].c_str();
  for (const auto& [japanese, shown] : shownIndices) pairs.push_back({texts[japanese].c_str(), texts[shown].c_str()});
  return 0;
}

// The span views the stored pairs, so it must not be kept across a call of loadScreenTexts.
std::span<const ShownText> shownTexts() { return shownPairs(); }

// Finds a text by its address, so callers must pass the pointer from the table or fixedTexts; a
// copy with the same bytes comes back unchanged. The address also tells equal texts apart:
// speedWhole and speedOneFrame are the same in Japanese, but one shows "frames" and the other
// "frame".
const char* shownText(const char* measured) {
  // About 130 pointers, compared without touching the bytes: cheap enough for
  // the few dozen texts of a frame.
  for (const ShownText& pair : shownPairs()) {
    if (pair.measured == measured) return pair.shown;
  }
  return measured;
}
