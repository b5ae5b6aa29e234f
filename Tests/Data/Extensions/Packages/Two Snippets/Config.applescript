-- #durador
-- name: Say It
say "hi"
