#include "tests/support/CoreShare.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <locale>

double shareOfACoreNow() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
  double load = 0;
  std::ifstream average("/proc/loadavg");
  average.imbue(std::locale::classic());  // the kernel writes a decimal point, whatever the desktop's locale
  if (!(average >> load) || load <= cores) return 1.0;
  return std::max(static_cast<double>(cores) / load, 0.0);
}
