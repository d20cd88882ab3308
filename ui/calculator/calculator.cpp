// Placeholder until the calculator is built.
#include "ui/calculator/calculator.h"

namespace velt {

void INITCALC(Context&) {}
void CALCULATOR(Context&) {}

}  // namespace velt
