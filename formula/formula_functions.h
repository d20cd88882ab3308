// The formula language's functions in the evaluator's function table, so that
// stored expressions and the application reach them by name.
#pragma once

namespace velt {

class Context;
class FormulaEngine;

// Registers INITFORMUL, FORMULA, PARSE, PUSHF, POPF, PARSEERROR and the
// scanner's LOADFORMUL, NEXTTOKEN, NEXTTYPET, NEXTPAREN, NEXTCOMMA, POSERROR,
// NEXTCELLS. REQUIRES: `engine` outlives the registrations (the application
// creates one engine for the run, beside its Context).
void RegisterFormulaFunctions(Context& ctx, FormulaEngine& engine);

}  // namespace velt
