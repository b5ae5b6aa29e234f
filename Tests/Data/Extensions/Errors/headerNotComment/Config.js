# #durador
# name: Hash
