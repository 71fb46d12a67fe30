#include "entry/app_entry.h"
#include "host.h"

int main(int argc, char** argv) { return qirvane::runQirvane(argc, argv, qirvaneAppMain); }
