#pragma once
// Bounds on a run's memory: the growth of the process's resident memory at its peak.

namespace testsupport {

// The growth since construction: the allocator's free memory is given back and the kernel's high
// water mark reset to the current size first (Linux's clear_refs); -1 where it cannot be. The pages
// of code, libraries and fonts that a step touches for the first time in the process count too
// (megabytes in a sanitizer build): a test of a step's own memory runs it once on a small input first.
class PeakGrowth {
public:
    PeakGrowth();
    // In bytes.
    long long Bytes() const;

private:
    long long m_nStart = -1;
};

// AddressSanitizer keeps freed blocks in quarantine instead of handing them out again, so there
// resident memory grows with all that a run ever allocated. A test that bounds its peak calls this
// first and returns when it gives true: in a sanitizer build with the quarantine on, the test has
// run again in a child process with the quarantine off, and its failures are this test's. False
// where the measurement holds in this process.
bool RanAgainWithoutQuarantine();

} // namespace testsupport
