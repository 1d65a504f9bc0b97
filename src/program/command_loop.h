// The run from the first preview to the closing screen.
#pragma once

namespace program {

// Field buffers to a single blank, the table's colors, a clear screen.
void start_editor();

// Preview, command, action, until Q saved the table or Esc at the command prompt.
void run_command_loop();

void show_exit_screen();

}  // namespace program
