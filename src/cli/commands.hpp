// The commands of lks-calc. Each returns the process exit status:
// 0 success, 2 bad usage or bad input (message on stderr).
#pragma once

namespace lks::cli {

int cmdShow(int argc, char** argv);     // show FILE.dat
int cmdPreset(int argc, char** argv);   // preset NAME -o FILE.dat
int cmdArea(int argc, char** argv);     // area --lat --lon --zoom
int cmdProfile(int argc, char** argv);  // profile FILE.dat --geodata DIR [--area S,N,W,E]
int cmdLoss(int argc, char** argv);     // loss PROFILE.csv --freq ... --geodata DIR
int cmdLink(int argc, char** argv);     // link FILE.dat --geodata DIR ...
int cmdGeodata(int argc, char** argv);  // geodata itu|terrain|landcover|check ...
int cmdCoverage(int argc, char** argv); // coverage FILE.dat --station 1|2 --geodata DIR -o OUT.tif
int cmdBatch(int argc, char** argv);    // batch LINKS.csv --geodata DIR -o RESULTS.csv
int cmdHeights(int argc, char** argv);  // heights FILE.dat --geodata DIR [--criterion ...]
int cmdRadios(int argc, char** argv);   // radios [--catalogue FILE] [--freq-ghz F]

}  // namespace lks::cli
