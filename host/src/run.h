#pragma once

namespace tovu {

// The host's whole life: builds the application from the configuration record, opens the main
// window and runs the event loop until the user quits. Returns the process exit status.
int run(int argc, char** argv);

}  // namespace tovu
