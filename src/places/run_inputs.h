// The inputs of a run described, each once, before the run starts.
#ifndef NEK2TRAVIX_PLACES_RUN_INPUTS_H_
#define NEK2TRAVIX_PLACES_RUN_INPUTS_H_

#include <cstddef>
#include <set>
#include <vector>

#include <wx/arrstr.h>

#include "places/run_input.h"

struct RunOptions;

// The input named name, found by a pattern or named as it is, as options
// place its outputs.
RunInput DescribeInput(const RunOptions& options, const wxString& name, bool foundByPattern);

// Every file of files, those at the indices of foundByPattern found by a
// pattern.
std::vector<RunInput> DescribeInputs(const RunOptions& options, const wxArrayString& files,
                                     const std::set<size_t>& foundByPattern);

#endif  // NEK2TRAVIX_PLACES_RUN_INPUTS_H_
