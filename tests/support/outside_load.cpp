#include "support/outside_load.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first line of /proc/stat: every processor's time in ticks, by kind.
bool readProcessorTicks(long long& busy, long long& total) {
  std::ifstream file("/proc/stat");
  std::string name;
  long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  if (!(file >> name >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) || name != "cpu") {
    return false;
  }
  busy = user + nice + system + irq + softirq + steal;
  total = busy + idle + iowait;
  return true;
}

struct ProcessTicks {
  int parent = 0;
  long long own = 0;       // its user and system time
  long long children = 0;  // that of its children it has waited for
};

// /proc/PID/stat: the fields after the command's closing parenthesis (which
// may itself hold blanks and parentheses).
bool readProcess(const std::string& pid, ProcessTicks& ticks) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  long long skip = 0, utime = 0, stime = 0, cutime = 0, cstime = 0;
  fields >> state >> ticks.parent;
  for (int i = 0; i < 9; ++i) fields >> skip;  // pgrp to cmajflt
  if (!(fields >> utime >> stime >> cutime >> cstime)) return false;
  ticks.own = utime + stime;
  ticks.children = cutime + cstime;
  return true;
}

// The time of this process, of the children it waited for and of every
// process it started that still runs, with their own waited-for children.
long long ownTreeTicks() {
  std::map<int, ProcessTicks> processes;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      ProcessTicks ticks;
      if (readProcess(name, ticks)) processes[std::atoi(name.c_str())] = ticks;
    }
    closedir(proc);
  }
  std::vector<int> tree = {static_cast<int>(getpid())};
  long long sum = 0;
  for (size_t i = 0; i < tree.size(); ++i) {
    const auto found = processes.find(tree[i]);
    if (found == processes.end()) continue;
    sum += found->second.own + found->second.children;
    for (const auto& [pid, ticks] : processes) {
      if (ticks.parent == tree[i]) tree.push_back(pid);
    }
  }
  return sum;
}

}  // namespace

OutsideLoad::OutsideLoad() : busyTicks(-1), totalTicks(-1), ownTicks(ownTreeTicks()) {
  if (!readProcessorTicks(busyTicks, totalTicks)) busyTicks = totalTicks = -1;
}

void OutsideLoad::finish() {
  long long busy = 0, total = 0;
  if (busyTicks < 0 || !readProcessorTicks(busy, total) || total <= totalTicks) return;
  const double processors = std::thread::hardware_concurrency();
  const double elapsed = static_cast<double>(total - totalTicks) / processors;
  const double others = static_cast<double>((busy - busyTicks) - (ownTreeTicks() - ownTicks));
  othersBusy = others > 0 ? others / elapsed : 0;
}

bool OutsideLoad::busy() const {
  return othersBusy < 0 || othersBusy >= std::thread::hardware_concurrency() / 2.0;
}

std::string OutsideLoad::said() const {
  char text[96];
  if (othersBusy < 0) {
    std::snprintf(text, sizeof text, "the system does not say how busy its processors are");
  } else {
    std::snprintf(text, sizeof text, "other programs kept %.2f of %u processors busy", othersBusy,
                  std::thread::hardware_concurrency());
  }
  return text;
}
