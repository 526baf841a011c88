// Times the saved-setup list file on a full list of 20 entries of 999 x 999
// cells (about 40 MB): a save, the listing and the load of the last entry,
// against copying the same file twice with cp.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "list/setup_list.h"
#include "model/app_state.h"

namespace {

// Cells across and down: 999 x 999 = 998001 flags at two characters each make about 2 MB an entry,
// so 20 entries reach the 40 MB.
constexpr int kSplit = 999;
// Odd, so the sorted times have one middle value: times[2] of five.
constexpr int kRuns = 5;

// Work returns 0 on success; any other value ends the program, so a failed run never enters the
// median.
template <typename Work>
double medianSeconds(Work work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (work() != 0) {
      std::fprintf(stderr, "listfile: a timed operation failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
}

// One entry is built and then repeated. Its order line fills every slot: 1, 9001, 18001 and so on
// up to kMaxSequenceEntries, then zeros.
std::string fullList() {
  std::string entry = "<-><->\nsheet.png\n9990\n9990\n999\n999\n";
  for (int i = 0; i < kSequenceSlots; ++i) {
    if (i > 0) entry += ' ';
    entry += i < kMaxSequenceEntries ? std::to_string(1 + i * 9000) : "0";
  }
  entry += '\n';
  for (int i = 0; i < kSplit * kSplit; ++i) {
    if (i > 0) entry += ' ';
    entry += i % 7 == 0 ? '1' : '0';
  }
  entry += "\nbench\n";
  // The count line is literal text and has to agree with kMaxSavedSets, the number of entries
  // appended below.
  std::string list = "<-><->\n20\n";
  for (int i = 0; i < kMaxSavedSets; ++i) list += entry;
  return list;
}

// saveSetup takes no arguments, so what it saves is set up in app here. calloc leaves the fields
// not assigned below at zero, and main frees both blocks.
void useFullSetup() {
  app.sheet = static_cast<ImageEntry*>(std::calloc(1, sizeof(ImageEntry)));
  std::strcpy(app.sheet->name, "current.png");
  app.sheet->sizeX = 9990;
  app.sheet->sizeY = 9990;
  app.cols = kSplit;
  app.rows = kSplit;
  app.cellArrayCount = kSplit * kSplit;
  app.cells = static_cast<CellEntry*>(std::calloc(static_cast<size_t>(app.cellArrayCount), sizeof(CellEntry)));
  for (int i = 0; i < app.cellArrayCount; ++i) app.cells[i].flag = i % 3 == 0;
  for (int i = 0; i < kMaxSequenceEntries; ++i) app.sequence[i] = 1 + i;
  std::strcpy(app.commentText, "bench");
}

}  // namespace

int main() {
  // A writable array, because mkdtemp replaces the X's in place; the result also names the folder
  // to remove at the end. The chdir makes the relative file names resolve there.
  char pattern[] = "/tmp/kavrin-listfile-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) {
    std::fprintf(stderr, "listfile: no temporary folder\n");
    return 1;
  }
  const std::string list = fullList();
  std::FILE* file = std::fopen(kSetupListFileName, "w");
  // fclose is checked too, since buffered data may only fail to reach the disk at that point.
  if (!file || std::fwrite(list.data(), 1, list.size(), file) != list.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "listfile: cannot write the list\n");
    return 1;
  }
  useFullSetup();

  // Runs before the saves, so it copies the list as generated. The name in the command must match
  // kSetupListFileName.
  const double cpTwice = medianSeconds([] {
    return std::system("cp Kavrin~animation_mode~.txt copy1.txt && cp Kavrin~animation_mode~.txt copy2.txt");
  });
  const double save = medianSeconds(saveSetup);
  const double listing = medianSeconds(readSetupList);
  // The setup is read only if the details returned 0; a failure of either becomes 1, which
  // medianSeconds rejects.
  const double load = medianSeconds([] { return readChosenDetails(kMaxSavedSets) || readChosenSetup(kMaxSavedSets); });

  std::printf("listfile.list_size %.1f MB\n", static_cast<double>(list.size()) / 1e6);
  std::printf("listfile.save %.3f s\n", save);
  std::printf("listfile.list %.3f s\n", listing);
  std::printf("listfile.load %.3f s\n", load);
  std::printf("listfile.cp_twice %.3f s\n", cpTwice);
  std::printf("listfile.save_vs_cp %.2f x\n", save / cpTwice);

  std::free(app.sheet);
  std::free(app.cells);
  std::free(app.loadedCellFlags);
  std::error_code ignored;
  // Step out of the folder before deleting it; with the error code, a failed cleanup neither
  // throws nor changes the exit status.
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}
