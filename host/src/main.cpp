/*
 * Hands the whole process to tovu::run, whose result becomes the exit status.
 */
#include "run.h"

int main(int argc, char** argv) {
  return tovu::run(argc, argv);
}
