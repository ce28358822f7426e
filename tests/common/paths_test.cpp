/*
 * Checks that DataFilePath returns the bare name for an empty directory and otherwise joins with
 * one slash.
 */
#include "common/paths.h"

#include <gtest/gtest.h>

TEST(DataFilePath, EmptyDirectoryIsTheCurrentOne) {
  EXPECT_EQ(DataFilePath("", "Kestrix.out"), "Kestrix.out");
}

TEST(DataFilePath, JoinsWithOneSlash) {
  EXPECT_EQ(DataFilePath("data", "zelvar.shw"), "data/zelvar.shw");
  // A directory that already ends in a slash gets no second one.
  EXPECT_EQ(DataFilePath("/var/data/", "planets.dat"), "/var/data/planets.dat");
}
