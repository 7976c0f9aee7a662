/*
 * Holds the counters and the key script that the module and its test share; next climbs towards
 * count as polls hand out events.
 */
#pragma once

// What the fake window module (fake_window_module.cpp) records and is told.

#include "canvas/window_entry.h"

inline constexpr int kWidthRefusedLongReason = 2;
inline constexpr int kWidthRefusedNoReason = 3;
inline constexpr int kWidthIncomplete = 4;

struct FakeWindowRecord {
  int opened = 0, shown = 0, polls = 0, closed = 0;
  int lastWidth = 0, lastHeight = 0, lastPitch = 0;
  uint32_t lastCorner = 0;
  // At most 63 bytes are copied in, so the last zero stays.
  char title[64] = {};
};

struct FakeWindowScript {
  CellfontKeyEvent events[128] = {};
  int count = 0, next = 0;
};

using FakeWindowRecordEntry = FakeWindowRecord* (*)();
using FakeWindowScriptEntry = FakeWindowScript* (*)();
