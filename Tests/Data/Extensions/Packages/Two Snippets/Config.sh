#!/bin/sh
# #durador
# name: Shell
echo hi
