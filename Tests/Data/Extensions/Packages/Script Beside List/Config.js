// #durador
// name: Header name
// url: "https://example.com/header"
