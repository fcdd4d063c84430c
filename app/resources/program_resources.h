// The program's own resources (its strings), for the program and for tests that stand in for it.
#pragma once

namespace app::resources {

// Makes the program's pack part of the resource look-up.
void RegisterProgramResources();

}  // namespace app::resources
