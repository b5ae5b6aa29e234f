#!/usr/bin/env node
// #durador
// name: Node
