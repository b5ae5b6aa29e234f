-- #durador
-- name: Dash
say "hi"
