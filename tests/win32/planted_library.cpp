// A library that someone left beside a program under the name of one the program looks
// up. The tests check that the lookup of system functions never finds it.

extern "C" __declspec(dllexport) int PlantedFunction() { return 42; }
