// Cel references inside a description: "pack://" + package id hex + "," + block id hex is written as
// package id hex + "?" + block id hex; any other reference (a file path, a card reference) unchanged.
#pragma once

#include <string>
#include <string_view>

namespace caraf {

std::string PackageFormOfReference(std::string_view reference);

}  // namespace caraf
