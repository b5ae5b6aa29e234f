function main(text) { return text; }
