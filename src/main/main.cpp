#include "main/run.hpp"

int main(int argc, char** argv) { return kelva::main(argc, argv); }
