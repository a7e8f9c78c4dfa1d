/*
 * Entry point: passes the arguments unchanged to tandrelMain and returns its status.
 */
#include "StartUp.h"

int main(int argc, char** argv) { return tandrelMain(argc, argv); }
