/*
 * Copies the current locale's name before switching, as a later setlocale may overwrite the
 * returned string; the destructor sets it back.
 */
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>

ScopedLocale::ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
  EXPECT_TRUE(std::setlocale(LC_ALL, name)) << "the locale " << name << " is missing: run scripts/setup.sh";
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
