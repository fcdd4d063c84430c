// The headers nearly every test source reads, compiled once per tree into a precompiled header that
// each test program's sources take in first (orvella_add_test, in CI's unity builds). Only the test
// framework, the standard library and the platform layer's umbrella: a test's own headers stay with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
