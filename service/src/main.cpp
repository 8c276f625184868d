/*
 * Hands the arguments to run_service and exits with its result.
 */
#include "service_app.hpp"

int main(int argc, char* argv[]) {
  return tovu::run_service(argc, argv);
}
